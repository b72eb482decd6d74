/*
 * Checks that codes outside the message table read as the internal error, and that an exception
 * takes its type and text from its constructor and keeps them when copied.
 */
#include "utility/Exceptions.h"

#include <gtest/gtest.h>

using namespace Exceptions;

TEST(ErrorTable, MessagesAndOutOfRangeCodes)
{
    struct Case { int code; const char* message; };
    const Case cases[] = {
        {1, "No structure has been saved"},
        {5, "Cannot find the input file"},
        {17, "Maximum timeout exceeded"},
        {18, "There is not enough memory "},
        {14, "An internal error has occurred"},
        {25, "An internal error has occurred"},
        {30, "An internal error has occurred"},
        {1000, "An internal error has occurred"},
        {-1, "An internal error has occurred"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(getErrorMessage(static_cast<ErrorCodeType>(c.code)), c.message) << c.code;
}

TEST(BaseException, TypeAndMessageFollowTheConstructor)
{
    // The code decides the type here: NoStructureSaved becomes a Warning although Error is passed.
    BaseException warning(NoStructureSaved, Error);
    EXPECT_EQ(warning.mExceptionType, Warning);

    // The cast lets 40 through, and what() then gives the internal error text.
    BaseException unknown(static_cast<ErrorCodeType>(40), Error);
    EXPECT_STREQ(unknown.what(), "An internal error has occurred");

    // No type is passed; the code yields Error, and the given text replaces the table's message.
    BaseException given(InputFileNotFound, std::string("no such file"));
    EXPECT_EQ(given.mExceptionType, Error);
    EXPECT_STREQ(given.what(), "no such file");

    BaseException copy = given;
    EXPECT_EQ(copy.mErrorCode, InputFileNotFound);
    EXPECT_STREQ(copy.what(), "no such file");
}
