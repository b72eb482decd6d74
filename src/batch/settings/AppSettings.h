#pragma once

// The program's table of folders and data files, by path id, and the
// settings file that renames some of them.

#include <glib.h>

#include <string>
#include <vector>

namespace Configurations {

class AppSettings {
public:
    enum PathIdType : int {
        RootDir = 0,
        ProgramDir = 1,
        BinDir = 2,
        ConfigDir = 3,
        ShareDir = 4,
        DataDir = 5,
        HelpDir = 6,
        SecondHelpDir = 7,
        StylesDir = 8,
        WorkDir = 10,
        TmpDir = 11,
        ResultsDir = 12,
        ParameterFile = 13,
        PreferencesFile = 14,
        PeriodicTableFile = 15,
        SuperAtomDatabaseFile = 16,
        SuperAtomDatabaseBackupFile = 17,
        SuperAtomIndexFile0 = 18,
        SuperAtomIndexFile6 = 24,
        SuperAtomIndexBackupFile0 = 25,
        SuperAtomIndexBackupFile6 = 31,
        LineScoreTableFile = 32,
        CurveScoreTableFile = 33,
        OcrCharFilterFile = 34,
        OcrCharFilterHelpFile = 35,
        OcrCharFilterLineFile = 36,
        OcrCharAttrFile = 37,
        OcrSideFuncTypesFile = 38,
        OcrCharCompTimesFile = 39,
        OcrCharCompHelveticaFile = 40,
        OcrCharRulesFile = 41,
        OcrNonStdCharSetFile = 42,
        OcrFontConfFile = 43,
        OcrLineConfFile = 44,
        OcrRewritesFile = 45,
        PathHistoryFile = 46,
        PopplerDataDir = 47,
        FontsDir = 48,
        FirstDataFile = ParameterFile,
        LastDataFile = OcrRewritesFile,
        PathCount = 49
    };

    static const char* const ConfigFileName; // "talvo.ini"
    static const char* const ConfigGroupName; // "Environment"

    // The code of an error about a data file that is there but damaged (its
    // message: the file, the field, the offset and the problem); every other
    // error has code 0.
    enum { DamagedDataFile = 1 };

    // Builds the table, opens the settings file, applies its keys and checks
    // the paths; returns at once when the settings file is already open.
    static void init(const char* programPath, GError** error);
    static void initPaths(const char* programPath, GError** error);
    // A null or empty name does nothing.
    static void setPath(const PathIdType& id, const char* name);
    static void openConfigFile(GError** error);
    static void loadPath(const PathIdType& id, GError** error);
    static void loadPaths(GError** error);
    // Nothing when error is null or already holds an error.
    static void checkPath(const PathIdType& id, GError** error);

    static void getPath(const PathIdType& id, std::string& out, GError** error);
    static const std::string& getPath(const PathIdType& id, GError** error);
    static const char* getPathC(const PathIdType& id, GError** error);
    static std::string getFileNameWithoutPath(const PathIdType& id, GError** error);
    static const char* getConfigFileName() { return mpConfigFileName; }

    // File name of a data file id (13 to 45); null for any other id.
    static const char* getDataFileName(int id);

    // Frees the settings file and its name. The table stays.
    static void shutdown();

private:
    static bool isValid(int id) { return id >= 0 && id < PathCount; }
    static void setError(GError** error, const char* format, const std::string& path);
    static void checkDataFiles(GError** error);
    static void ensureFolder(int id, const char* format, GError** error);
    static void requireFolder(int id, const char* format, GError** error);

    static std::vector<std::string> mPaths;
    static GKeyFile* mpConfigFile; // owned
    static gchar* mpConfigFileName; // owned
};

} // namespace Configurations
