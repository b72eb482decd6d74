/*
 * Loads named integers from a text file into a map, then two score tables and, around them when a
 * maker was set, the recogniser's own tables. The constructor does the whole load, so an object
 * exists only if every declared parameter was set and no table failed; a failed load leaves as a
 * BaseException with code CannotLoadDataFile. The constructor reads the maker once, so it must be
 * set before the object is built. The static get and set work on the one object held by
 * ParametersFactory.
 */
#include "batch/settings/Parameters.h"

#include "batch/settings/AppSettings.h"
#include "utility/DataFault.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"
#include "utility/StdioHandler.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <locale>
#include <utility>

namespace Talvo {
namespace Utils {

using Configurations::AppSettings;

namespace {

// fgets stores at most 398 characters here plus the closing null, so a line must fit in that,
// newline included, to be parsed whole.
const int kLineBufferSize = 399;

// std::locale throws for a name the system does not know; the classic locale then stands in, so an
// uninstalled user locale does not stop the load.
std::locale namedLocale(const char* name)
{
    try {
        return std::locale(name);
    } catch (const std::exception&) {
        return std::locale::classic();
    }
}

// Code 12 naming the file and, when known, the field, its offset and the
// problem; without a path, the code's own message.
[[noreturn]] void cannotLoad(const char* filePath, const Utility::DataFault& fault = Utility::DataFault())
{
    if (!filePath || !*filePath)
        throw Exceptions::BaseException(Exceptions::CannotLoadDataFile, Exceptions::Error);
    throw Exceptions::BaseException(Exceptions::CannotLoadDataFile, fault.describe(filePath));
}

[[noreturn]] void cannotLoad(const std::string& reason)
{
    if (reason.empty())
        throw Exceptions::BaseException(Exceptions::CannotLoadDataFile, Exceptions::Error);
    throw Exceptions::BaseException(Exceptions::CannotLoadDataFile, reason);
}

const char* path(AppSettings::PathIdType id)
{
    return AppSettings::getPathC(id, nullptr);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool endsLine(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

Parameters::RecognitionDataMaker recognitionDataMaker = nullptr;

// Param and these rows expand from the same Parameters.def, so a Param value is the index of its
// row; info() depends on that.
const ParamInfo kDeclared[] = {
#define TALVO_PARAMETER(name, reader, least, most, step, meaning) {#name, #reader, least, most, step, meaning},
#include "batch/settings/Parameters.def"
};
static_assert(sizeof(kDeclared) / sizeof(kDeclared[0]) == static_cast<size_t>(Param::Count),
              "one row per parameter");

} // namespace

void Parameters::setRecognitionDataMaker(RecognitionDataMaker maker)
{
    recognitionDataMaker = maker;
}

Parameters::RecognitionDataMaker Parameters::getRecognitionDataMaker()
{
    return recognitionDataMaker;
}

Parameters::Parameters()
{
    if (recognitionDataMaker)
        mpRecognitionData = recognitionDataMaker();
    init();
}

void Parameters::init()
{
    std::locale::global(namedLocale("C"));
    const char* parameterFile = path(AppSettings::ParameterFile);
    load(parameterFile);
    // A file cut short sets only some of the parameters the recogniser reads.
    for (const ParamInfo& parameter : kDeclared)
        if (!mParameters.count(parameter.name)) {
            Utility::DataFault fault;
            // A missing parameter has no place of its own, so the offset given is where reading
            // ended.
            fault.note(std::string("parameter ") + parameter.name, mLoadedSize, "it is missing");
            cannotLoad(parameterFile, fault);
        }
    loadOcr();
    std::locale::global(namedLocale(""));
}

// Blanks and '=' between name and value are skipped in any mix: "Width = 12 # wide" and "Width 12"
// both give "Width" and "12". The value ends at the first blank or '#', and the rest of the line
// is dropped.
bool Parameters::parseLine(const char* line, std::string& name, std::string& valueText)
{
    name.clear();
    valueText.clear();
    if (!line || line[0] == '#' || line[0] == '\r')
        return false;
    const char* p = line;
    while (isBlank(*p))
        ++p;
    if (endsLine(*p))
        return false; // a blank line holds nothing to read
    const char* nameStart = p;
    while (!endsLine(*p) && !isBlank(*p) && *p != '=')
        ++p;
    name.assign(nameStart, p);
    while (isBlank(*p) || *p == '=')
        ++p;
    const char* valueStart = p;
    while (!endsLine(*p) && !isBlank(*p) && *p != '#')
        ++p;
    valueText.assign(valueStart, p);
    return true;
}

int32_t Parameters::parseValue(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // The limit is 2147483648, one above the largest int, so that the digits of -2147483648 still
    // fit before the sign is applied.
    const int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    // Digits past the limit are stepped over but not added, which keeps the 64-bit value from
    // overflowing: 99999999999 stops at 9999999999 and is clamped to 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < limit)
            value = value * 10 + (text[i] - '0');
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void Parameters::load(const char* filePath)
{
    using Utility::Handlers::StdioHandler;
    if (filePath && !Utility::Handlers::FileHandler::exists(filePath))
        cannotLoad(filePath);
    FILE* file = filePath ? StdioHandler::fopen(filePath, "r") : nullptr;
    if (!file)
        cannotLoad(filePath);
    char line[kLineBufferSize];
    std::string name;
    std::string valueText;
    bool read = false;
    // The position is taken before each read, so after the loop it is where the last line read
    // ended.
    long lineStart = StdioHandler::ftell(file);
    for (; StdioHandler::fgets(line, kLineBufferSize, file); lineStart = StdioHandler::ftell(file)) {
        if (!parseLine(line, name, valueText))
            continue;
        // The line sets nothing and does not count as read, so a declared name left without a
        // value here fails the check in init() unless another line sets it.
        if (valueText.empty()) {
            std::cout << "Incorrect settings value for parameter " << name << " read!\n" << std::flush;
            continue;
        }
        // A name that occurs twice keeps its later value.
        mParameters[name] = parseValue(valueText);
        read = true;
    }
    mLoadedSize = lineStart < 0 ? 0 : static_cast<uint64_t>(lineStart);
    StdioHandler::fclose(file);
    // A file without a single parameter would leave every one at 0.
    if (!read) {
        Utility::DataFault fault;
        fault.note("the file", 0, "it holds no parameter line");
        cannotLoad(filePath, fault);
    }
}

void Parameters::loadOcr()
{
    if (mpRecognitionData && !mpRecognitionData->loadTables())
        cannotLoad(mpRecognitionData->getFailure());
    for (auto table : {std::make_pair(&mLineScoreTable, AppSettings::LineScoreTableFile),
                       std::make_pair(&mCurveScoreTable, AppSettings::CurveScoreTableFile)})
        if (!table.first->Load(path(table.second)))
            cannotLoad(path(table.second), table.first->fault());
    if (mpRecognitionData && !mpRecognitionData->loadCharSet())
        cannotLoad(mpRecognitionData->getFailure());
}

int32_t& Parameters::operator()(const std::string& name)
{
    return mParameters[name];
}

void Parameters::setParameter(const std::string& name, int value)
{
    mParameters[name] = value;
}

int32_t Parameters::get(Param key)
{
    return (*ParametersFactory::create())(key);
}

void Parameters::set(Param key, int value)
{
    ParametersFactory::create()->setParameter(info(key).name, value);
}

// The key must be below Param::Count; the index is not checked.
const ParamInfo& Parameters::info(Param key)
{
    return kDeclared[static_cast<size_t>(key)];
}

const ParamInfo* Parameters::declared(size_t& count)
{
    count = static_cast<size_t>(Param::Count);
    return kDeclared;
}

void Parameters::Print()
{
    for (const auto& entry : mParameters)
        std::cout << entry.first << '\t' << entry.second << '\n';
    std::cout << std::flush;
}

} // namespace Utils
} // namespace Talvo
