/*
 * Defines the error codes shared by exceptions and program exit, and the exception that carries a
 * code, a text and a severity from the place of failure to its handler.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Exceptions {

// The numbers index both the message table and ExitHandler's table of exit statuses, so a new or
// moved code needs both changed. 14 to 16 have no name here.
enum ErrorCodeType : int32_t {
    Succeeded = 0,
    NoStructureSaved = 1,
    BadSettings = 2,
    BadUsage = 3,
    NoInputFile = 4,
    InputFileNotFound = 5,
    CannotOpenInputFile = 6,
    CannotReadInputFile = 7,
    InvalidInputFileType = 8,
    InvalidInputFileFormat = 9,
    InvalidInputFileName = 10,
    EmptyInputFile = 11,
    CannotLoadDataFile = 12,
    SuperAtomDatabaseError = 13,
    MaximumTimeoutExceeded = 17,
    NotEnoughMemory = 18,
    CannotOpenOutputFile = 19,
    CannotWriteOutputFile = 20,
    InvalidOutputFileType = 21,
    OfficeFormatNotSupported = 22,
    OfficeSoftwareNotFound = 23,
    OfficeCannotOpenDocument = 24,
    // Lies just past both tables, so it gets their fallbacks: the general message and status 70.
    InternalError = 25
};

enum ExceptionType : int32_t { Error = 0, Warning = 1 };

// Standard message of a code; "An internal error has occurred" outside 0..24.
const char* getErrorMessage(ErrorCodeType code);
bool isWarning(ErrorCodeType code);

class BaseException : public std::exception {
public:
    BaseException(ErrorCodeType code, ExceptionType type);
    BaseException(ErrorCodeType code, const std::string& message);
    ~BaseException() override = default;

    // The pointer belongs to mMessage, so it stays valid only until setMessage or the end of the
    // exception.
    const char* what() const noexcept override { return mMessage.c_str(); }

    void setMessage(const std::string& message) { mMessage = message; }
    void setExceptionType(ExceptionType type) { mExceptionType = type; }

    // Public and changeable: setting the code later updates neither the message nor the type.
    ErrorCodeType mErrorCode;
    std::string mMessage;
    ExceptionType mExceptionType;
};

} // namespace Exceptions
