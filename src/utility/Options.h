/*
 * Defines what the command-line parser and the reporters share. Descriptions are grouped by name
 * in a description store, and their flags say which options a program accepts and shows.
 * OptionStore holds the parsed values in public fields, which the parser fills and
 * OptionStoreReporter prints. Programs extend the parts by inheritance, through virtual hooks for
 * their own descriptions, values and usage line. The reporters borrow their stores, so those must
 * outlive them.
 */
#pragma once

// Option descriptions, the shared option store and the writers of the help
// text and the option report.

#include "utility/Stores.h"
#include "utility/TimePeriod.h"

#include <boost/filesystem/path.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace Utility {
namespace Configurations {
// A forward declaration is enough because this header uses the class only through pointers.
class ProgramInfo;
}

namespace Options {

// Describes one option and holds no parsed value. Name, texts and value type are fixed at
// construction, while the supported and hidden flags can be changed later.
class OptionDescription {
public:
    // The type decides how the parser registers the option: a switch takes no value, an integer or
    // text takes one, and a text list may take several words.
    enum ValueType : int { SwitchValue = 0, IntegerValue = 1, TextValue = 2, TextListValue = 3 };

    OptionDescription();
    OptionDescription(const std::string& name, const std::string& shortName, const std::string& argumentName,
                      const std::string& description, ValueType valueType, bool supported, bool positional,
                      bool hidden);

    const std::string& getName() const { return mName; }
    const std::string& getShortName() const { return mShortName; }
    const std::string& getArgumentName() const { return mArgumentName; }
    const std::string& getDescription() const { return mDescription; }
    ValueType getValueType() const { return mValueType; }
    bool hasShortName() const { return !mShortName.empty(); }
    bool hasArgumentName() const { return !mArgumentName.empty(); }
    bool isSupported() const { return mSupported; }
    // The parser gives words without an option name to the first supported option that has this
    // set.
    bool isPositional() const { return mPositional; }
    bool isHidden() const { return mHidden; }

    void setSupported(bool supported) { mSupported = supported; }
    void setHidden(bool hidden) { mHidden = hidden; }

private:
    std::string mName;
    std::string mShortName;
    std::string mArgumentName;
    std::string mDescription;
    ValueType mValueType;
    // Decides whether the option is parsed at all. An unsupported option is rejected on the
    // command line and left out of the help.
    bool mSupported;
    bool mPositional;
    // Affects the help text alone. A hidden option that is supported is still parsed.
    bool mHidden;
};

// A named set of descriptions with its own title in the help. Hiding the group removes the title
// and all its options from the help, but the parser still reads the supported ones.
class OptionDescriptionGroup final : public Stores::IndexedNamedElementStore<OptionDescription> {
public:
    OptionDescriptionGroup(const std::string& name = std::string(), const std::string& reportTitle = std::string());

    const std::string& getReportTitle() const { return mReportTitle; }
    bool isHidden() const { return mHidden; }
    void setHidden(bool hidden) { mHidden = hidden; }

private:
    std::string mReportTitle;
    bool mHidden;
};

// Adds a lookup in two steps, group and then option, to the store of groups. Declaring get here
// would hide the inherited overloads, so the using declaration brings them back.
class OptionDescriptionGroupManager : public Stores::IndexedNamedElementStore<OptionDescriptionGroup> {
public:
    OptionDescriptionGroupManager();

    using Stores::IndexedNamedElementStore<OptionDescriptionGroup>::get;
    // The group's or the store's null element when either name is unknown.
    OptionDescription& get(const std::string& groupName, const std::string& optionName);
    const OptionDescription& get(const std::string& groupName, const std::string& optionName) const;
};

// Builds the general group; programs enable what they support.
class OptionDescriptionStore : public OptionDescriptionGroupManager {
public:
    // The key under which the general group is stored and later searched, so adding and looking up
    // must both use it.
    static const char* const GeneralGroupName;

    // The new store is empty. General options can be found only after addGeneralOptionDescriptions
    // has run.
    OptionDescriptionStore() = default;

    virtual void addGeneralOptionDescriptions();
};

enum ExecModeType : int { ExecModeBatch = 1, ExecModeEngine = 2 };

// Help takes precedence when both requests are on the command line, because the parser tests it
// first.
enum RequestType : int { NoRequest = 0, HelpRequest = 1, VersionRequest = 2 };

// What every program of the system reads from its command line.
class OptionStore {
public:
    OptionStore();

    ExecModeType getExecMode() const { return mExecMode; }
    int getRequest() const { return mRequest; }
    bool getWriteLog() const { return mWriteLog; }
    int inputFileCount() const { return mInputFileCount; }
    // Empty path outside 0..inputFileCount()-1.
    const boost::filesystem::path& getInputFile(int index) const;
    const boost::filesystem::path& getOutputFile() const { return mOutputFile; }
    const boost::filesystem::path& getOutputDir() const { return mOutputDir; }
    const boost::filesystem::path& getProgramDir() const { return mProgramDir; }
    const Time::TimePeriodType& getMaximumTimeout() const { return mMaximumTimeout; }

    // A full list first grows by five empty slots.
    void addInputFile(const boost::filesystem::path& path);

    // These fields are public because the parser writes them directly. mInputFiles and
    // mInputFileCount belong together, so add files through addInputFile to keep them in step.
    ExecModeType mExecMode;
    // Held as an int, so it can also carry values outside RequestType.
    int mRequest;
    bool mWriteLog;
    int mInputFileCount;
    // May be longer than mInputFileCount. The slots from that count on are spare and hold empty
    // paths.
    std::vector<boost::filesystem::path> mInputFiles;
    // The parser stores just the file name here. The directory is kept apart in mOutputDir.
    boost::filesystem::path mOutputFile;
    boost::filesystem::path mOutputDir;
    boost::filesystem::path mProgramDir;
    Time::TimePeriodType mMaximumTimeout;
};

// Writes the "OPTIONS:" report; programs add their values in writeOptionValues.
class OptionStoreReporter {
public:
    OptionStoreReporter(OptionStore* store, OptionDescriptionStore* descriptionStore);
    virtual ~OptionStoreReporter() = default;

    // Virtual, so a derived reporter can return its own store type, derived from OptionStore,
    // through the same call.
    virtual OptionStore* getOptionStore() { return mpOptionStore; }
    // Called by write after the log section and before the input files. An override can use the
    // static write helpers to keep the same layout.
    virtual void writeOptionValues(std::ostream&) {}

    void write(std::ostream& out);

    static int getIndentOption() { return 2; }
    static int getIndentValue() { return 4; }
    // Equals the option indent of 2 plus the four characters of "-h, ", so that long names start
    // in the same column with or without a short name.
    static int getIndentLongOption() { return 6; }
    static int getIndentDescription() { return 8; }

    // Two blanks, the label and ":".
    static void writeOptionName(std::ostream& out, const std::string& label);
    // Four blanks and the value.
    static void writeValue(std::ostream& out, const std::string& value);
    static void writeBool(std::ostream& out, bool value);
    // Double quotes around it, '&' before every '"' and '&'.
    static void writePath(std::ostream& out, const boost::filesystem::path& path);

protected:
    OptionDescriptionStore* getOptionDescriptionStore() const { return mpOptionDescriptionStore; }
    // Looks in the general group alone. An option that a program keeps in another group is not
    // found here.
    bool isGeneralOptionSupported(const std::string& name) const;

private:
    void writeHeader(std::ostream& out);
    void writeMaximumTimeout(std::ostream& out);
    void writeLog(std::ostream& out);
    void writeInputFiles(std::ostream& out);
    void writeOutputFile(std::ostream& out);
    void writeOutputDir(std::ostream& out);
    void writeTailer(std::ostream& out);

    OptionStore* mpOptionStore;                       // borrowed
    OptionDescriptionStore* mpOptionDescriptionStore; // borrowed
};

// Writes the help text from the description store.
class OptionDescriptionReporter {
public:
    OptionDescriptionReporter(OptionDescriptionStore* descriptionStore, Configurations::ProgramInfo* program);
    virtual ~OptionDescriptionReporter() = default;

    // An override replaces the line below "USAGE:". The heading itself comes from writeUsage.
    virtual void writeUsageSyntax(std::ostream& out);

    void write(std::ostream& out);

private:
    void writeUsage(std::ostream& out);
    void writeOptionDescriptionStore(std::ostream& out);
    void writeOptionDescriptionGroup(std::ostream& out, const OptionDescriptionGroup& group);
    void writeOptionDescription(std::ostream& out, const OptionDescription& description);
    void writeDescription(std::ostream& out, const std::string& text);

    OptionDescriptionStore* mpOptionDescriptionStore; // borrowed
    Configurations::ProgramInfo* mpProgramInfo;       // borrowed
};

} // namespace Options
} // namespace Utility
