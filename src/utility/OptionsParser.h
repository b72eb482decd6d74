/*
 * Turns a command line into an OptionStore in two steps that must run in order. parse builds the
 * Boost option table from the supported descriptions and fills a variables_map, and
 * parseGeneralOptions then copies the general values from that map into the store. Path options go
 * through one shared PathBuilder, whose last result is also used to find an input file typed after
 * a path option. A malformed timeout and leftover paths do not stop the run. They are kept as
 * warnings until the next parse, while a command line Boost cannot read ends in an exception.
 */
#pragma once

// Command-line parsing over Boost.Program_options. Defined in this header so
// that only the programs that parse a command line link the Boost library.

#include "utility/Options.h"
#include "utility/PathBuilder.h"
#include "utility/StringHandlers.h"
#include "utility/TimePeriodWriter.h"

#include <boost/program_options.hpp>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Utility {
namespace Options {

class OptionParser {
public:
    OptionParser(OptionStore* store, OptionDescriptionStore* descriptionStore)
        : mpOptionStore(store), mpOptionDescriptionStore(descriptionStore)
    {
    }
    virtual ~OptionParser() = default;

    virtual OptionStore* getOptionStore() { return mpOptionStore; }
    // Meant for a derived parser that reads its own options from the filled map. Nothing in this
    // class calls it, so the caller has to.
    virtual void parseOptions(boost::program_options::variables_map&) {}

    OptionDescriptionStore* getOptionDescriptionStore() { return mpOptionDescriptionStore; }

    // Throws std::runtime_error "Could not parse the command-line options. ..."
    inline void parse(int argc, char** argv, boost::program_options::variables_map& map);
    // Needs the map that parse has filled. Input files are appended to those already in the store,
    // so a second call on the same store adds them again.
    inline void parseGeneralOptions(boost::program_options::variables_map& map);

    // "1d2h30m20s"; unknown characters are skipped, trailing digits are seconds.
    static inline Time::TimePeriodType parsePeriod(const std::string& text);
    // Digits and unit letters only (blanks and one leading '=' aside), with
    // at least one digit: nothing of it is skipped by parsePeriod.
    static inline bool isPeriodText(const std::string& text);

    // One line per option value that was not valid and fell back to another,
    // in parsing order; the program reports them as warnings.
    const std::vector<std::string>& getWarnings() const { return mWarnings; }

    // Shows the result of the latest buildPaths call, not the paths of all options together.
    const Paths::PathBuilder& getPathBuilder() const { return mPathBuilder; }

protected:
    // Paths built from the words of a list option; empty when they join to
    // an empty text.
    inline const std::vector<boost::filesystem::path>& buildPaths(const boost::program_options::variable_value& value);

    // Keeps "Option --<name>: the value '<value>' is not valid; using '<used>' instead".
    void warnInvalidValue(const std::string& name, const std::string& value, const std::string& used)
    {
        mWarnings.push_back("Option --" + name + ": the value '" + value + "' is not valid; using '" + used +
                            "' instead");
    }

    OptionStore* mpOptionStore;                       // borrowed
    OptionDescriptionStore* mpOptionDescriptionStore; // borrowed
    // Shared by all path options and cleared for each one. The end of parseGeneralOptions relies
    // on it still holding the paths of the last option read.
    Paths::PathBuilder mPathBuilder;
    std::vector<std::string> mWarnings;
};

void OptionParser::parse(int argc, char** argv, boost::program_options::variables_map& map)
{
    namespace po = boost::program_options;
    // Warnings belong to one command line. They are dropped here and not in parseGeneralOptions,
    // so those of both steps stay together.
    mWarnings.clear();
    po::options_description options(po::options_description::m_default_line_length,
                                    po::options_description::m_default_line_length / 2);
    po::positional_options_description positional;
    bool positionalTaken = false;

    if (mpOptionDescriptionStore) {
        auto groups = mpOptionDescriptionStore->elements();
        for (auto group = groups.first; group != groups.second; ++group) {
            auto descriptions = group->elements();
            for (auto d = descriptions.first; d != descriptions.second; ++d) {
                // An option that is not registered is unknown to Boost, so typing it makes parse
                // throw.
                if (!d->isSupported())
                    continue;
                // The count of -1 lets the option take any number of bare words, which leaves none
                // for a second positional option. The first supported one therefore wins.
                if (d->isPositional() && !positionalTaken) {
                    positional.add(d->getName().c_str(), -1);
                    positionalTaken = true;
                }
                std::string key = d->getName();
                // Boost reads "help,h" as the long name help with the short name h.
                if (d->hasShortName())
                    key += "," + d->getShortName();
                // The Boost descriptions stay empty because the help text is written by
                // OptionDescriptionReporter from the same store.
                switch (d->getValueType()) {
                case OptionDescription::SwitchValue:
                    options.add_options()(key.c_str(), "");
                    break;
                case OptionDescription::IntegerValue:
                    options.add_options()(key.c_str(), po::value<int>(), "");
                    break;
                case OptionDescription::TextValue:
                    options.add_options()(key.c_str(), po::value<std::string>(), "");
                    break;
                case OptionDescription::TextListValue:
                    // With multitoken one use of the option takes all words up to the next option.
                    // In "--directory out in.txt" both words go to directory, which is why
                    // parseGeneralOptions later looks for a swallowed input file.
                    options.add_options()(key.c_str(), po::value<std::vector<std::string>>()->multitoken(), "");
                    break;
                }
            }
        }
    }

    try {
        // The parser skips argv[0], the program name. Unknown options and values of the wrong type
        // throw here.
        po::store(po::command_line_parser(argc, argv).options(options).positional(positional).run(), map);
        po::notify(map);
    } catch (const std::exception& error) {
        // Callers have one exception type to catch. The original type is lost, but its message is
        // kept after the fixed text.
        throw std::runtime_error(std::string("Could not parse the command-line options. ") + error.what());
    }
}

const std::vector<boost::filesystem::path>&
OptionParser::buildPaths(const boost::program_options::variable_value& value)
{
    // Clearing drops the paths of the previous option. The returned reference points into the
    // builder, so a caller must use or copy the result before the next call. The value must come
    // from a text list option, since as() throws for any other type.
    mPathBuilder.clear();
    boost::filesystem::path first;
    mPathBuilder.build(value.as<std::vector<std::string>>(), first);
    return mPathBuilder.getPaths();
}

void OptionParser::parseGeneralOptions(boost::program_options::variables_map& map)
{
    OptionStore* store = mpOptionStore;
    if (!store)
        return;

    // Help and version end the work at once. Nothing else is then read into the store, and no
    // warnings are added.
    if (map.count("help")) {
        store->mRequest = HelpRequest;
        return;
    }
    if (map.count("version")) {
        store->mRequest = VersionRequest;
        return;
    }
    if (map.count("batch"))
        store->mExecMode = ExecModeBatch;
    // Tested after batch, so engine wins when both are given.
    if (map.count("engine"))
        store->mExecMode = ExecModeEngine;

    if (map.count("input-file"))
        for (const boost::filesystem::path& path : buildPaths(map["input-file"]))
            store->addInputFile(path);
    // The paths each one-path option was given beyond its first.
    std::vector<std::pair<std::string, std::vector<boost::filesystem::path>>> unused;
    // Copies every path after the first, because the next buildPaths call overwrites the builder's
    // list. An option with one path or none adds no entry, so no list in unused starts out empty.
    const auto keepUnused = [&unused](const char* name, const std::vector<boost::filesystem::path>& paths) {
        if (paths.size() > 1)
            unused.emplace_back(name, std::vector<boost::filesystem::path>(paths.begin() + 1, paths.end()));
    };
    if (map.count("output-file")) {
        const auto& paths = buildPaths(map["output-file"]);
        // Just the last part of the path is kept: "out/a.txt" is stored as "a.txt". The output
        // directory comes from the directory option.
        if (!paths.empty())
            store->mOutputFile = paths.front().filename();
        keepUnused("output-file", paths);
    }
    if (map.count("directory")) {
        const auto& paths = buildPaths(map["directory"]);
        if (!paths.empty())
            store->mOutputDir = paths.front();
        keepUnused("directory", paths);
    }
    if (map.count("program-dir")) {
        const auto& paths = buildPaths(map["program-dir"]);
        if (!paths.empty())
            store->mProgramDir = paths.front();
        keepUnused("program-dir", paths);
    }
    if (map.count("log"))
        store->mWriteLog = true;
    if (map.count("maximum-timeout")) {
        const std::string text = map["maximum-timeout"].as<std::string>();
        store->mMaximumTimeout = parsePeriod(text);
        // parsePeriod accepts any text, so the check is made separately. The period is stored
        // either way, and the warning tells the user which value is in force.
        if (!isPeriodText(text)) {
            std::ostringstream used;
            Time::TimePeriodWriter::write(store->mMaximumTimeout, used);
            std::string period = used.str();
            // Removes one trailing blank, if the writer left one, so that it does not show inside
            // the quotes of the warning.
            if (!period.empty() && period.back() == ' ')
                period.pop_back();
            warnInvalidValue("maximum-timeout", text, period.empty() ? "0 (no time limit)" : period);
        }
    }

    // An input file typed after a path option was swallowed by its words.
    if (store->mInputFileCount == 0 && mPathBuilder.getPaths().size() >= 2) {
        // Takes the second path of the option read last. If "--directory out in.txt" was built as
        // two paths, out is already the output directory and in.txt becomes the input file. Extra
        // paths of options read earlier are not considered and stay in unused.
        store->addInputFile(mPathBuilder.getPaths()[1]);
        // The path now has a use, so it must not be reported as unread. Since the lists in unused
        // start with the second path, it is the front of the last one. This can leave that list
        // empty, which the loop below skips.
        if (!unused.empty() && unused.back().second.front() == mPathBuilder.getPaths()[1])
            unused.back().second.erase(unused.back().second.begin());
    }
    // Every other word is read by nobody: name it, so that no file is left
    // out unseen.
    for (const auto& option : unused) {
        if (option.second.empty())
            continue;
        // Joins the paths as 'b', 'c', with a comma before each one but the first.
        std::string names;
        for (const boost::filesystem::path& path : option.second)
            names += (names.empty() ? "'" : ", '") + path.string() + "'";
        mWarnings.push_back("Option --" + option.first + " takes one path; " + names +
                            (option.second.size() == 1 ? " after it is" : " after it are") +
                            " not read (input files go before the option)");
    }
}

bool OptionParser::isPeriodText(const std::string& text)
{
    bool digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The zero character is tested first because strchr also finds the terminator of its
        // search text and would accept it as a unit. "=5m" passes, while "5=m" fails because '='
        // is allowed at index 0 alone.
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '\0' || (!std::strchr("wWdDhHmMsS ", c) && !(c == '=' && i == 0)))
            return false;
    }
    // Without a digit there is no number to read, so an empty text or "dh" is not a period.
    return digit;
}

Time::TimePeriodType OptionParser::parsePeriod(const std::string& text)
{
    // Each unit has its own counter, so units may come in any order and may repeat: "1h1h" gives
    // two hours.
    unsigned long weeks = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
    std::string digits;
    // Moves the collected digits into one counter and empties them for the next number. A unit
    // letter with no digits before it changes nothing.
    auto take = [&digits](unsigned long& counter) {
        if (digits.empty())
            return;
        counter += static_cast<unsigned long>(Converters::StringConverter::convertToLong(digits));
        digits.clear();
    };
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
            continue;
        }
        switch (c) {
        case 'w': case 'W': take(weeks); break;
        case 'd': case 'D': take(days); break;
        case 'h': case 'H': take(hours); break;
        case 'm': case 'M': take(minutes); break;
        case 's': case 'S': take(seconds); break;
        // An unknown character does not end the number, since the digits collected so far are
        // kept: "1x2s" is read as 12 seconds. isPeriodText rejects such a text, which leads to the
        // warning.
        default: break;
        }
    }
    // Digits left without a unit count as seconds, so "90" is 90 seconds before the carry below.
    take(seconds);

    // The carry runs from the smallest unit up, so that what one step adds is seen by the next.
    // "3600s" becomes 60 minutes and then 1 hour, and "90" becomes 1 minute 30 seconds. In another
    // order a unit could end up above its limit.
    if (seconds > 59) {
        minutes += seconds / 60;
        seconds %= 60;
    }
    if (minutes > 59) {
        hours += minutes / 60;
        minutes %= 60;
    }
    if (hours > 23) {
        days += hours / 24;
        hours %= 24;
    }
    // Weeks are the largest unit and take the rest without a limit: "8d" gives 1 week and 1 day.
    if (days > 6) {
        weeks += days / 7;
        days %= 7;
    }
    Time::TimePeriodType period;
    period.seconds = seconds;
    period.minutes = minutes;
    period.hours = hours;
    period.days = days;
    period.weeks = weeks;
    return period;
}

} // namespace Options
} // namespace Utility
