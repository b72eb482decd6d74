/*
 * Turns error codes into standard messages and builds the exceptions that carry them. The code
 * itself is the index into one message table, and codes beyond it share a general text.
 */
#include "utility/Exceptions.h"

namespace Exceptions {

namespace {
// Entries stand in the order of ErrorCodeType, so position is meaning. The three equal texts at 14
// to 16 fill codes the enumeration does not name and keep MaximumTimeoutExceeded at 17.
const char* const kMessages[] = {
    "Succeeded",
    "No structure has been saved",
    "Failed to properly configure the application settings",
    "The application is not used properly",
    "No input file is specified",
    "Cannot find the input file",
    "Cannot open the input file",
    "Cannot read the input file",
    "The input file has an invalid file type",
    "The input file has an invalid file format",
    "The input file has an invalid file name",
    "The input file is empty",
    "Cannot load a data file",
    "Cannot load or save a SuperAtom Database file",
    "An internal error has occurred",
    "An internal error has occurred",
    "An internal error has occurred",
    "Maximum timeout exceeded",
    "There is not enough memory ",
    "Cannot open the output file",
    "Cannot write the output file",
    "The output file has an invalid file type",
    "Cannot open the document because it has a format which is not supported by the external office software",
    "Cannot open the document because cannot find the external office software",
    "The document cannot be opened by the external office software",
};
constexpr uint32_t kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);
} // namespace

const char* getErrorMessage(ErrorCodeType code)
{
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and fails it,
    // as does InternalError, 25, with 25 entries.
    const uint32_t index = static_cast<uint32_t>(code);
    return index < kMessageCount ? kMessages[index] : "An internal error has occurred";
}

bool isWarning(ErrorCodeType code) { return code == NoStructureSaved; }

// NoStructureSaved becomes a Warning whatever type is passed; other codes keep the given type.
BaseException::BaseException(ErrorCodeType code, ExceptionType type)
    : mErrorCode(code), mMessage(getErrorMessage(code)),
      mExceptionType(code == NoStructureSaved ? Warning : type)
{
}

// Takes the caller's text in place of the standard one, and the type starts as Error for every
// code.
BaseException::BaseException(ErrorCodeType code, const std::string& message)
    : mErrorCode(code), mMessage(message), mExceptionType(Error)
{
}

} // namespace Exceptions
