#pragma once

// Lists of recently used paths, each kept in its own labelled block of one
// shared history file.

#include <string>
#include <vector>

namespace Configurations {

class FilePathHistory {
public:
    enum Type : int { InputFile = 0, InputDirectory = 1, OutputDirectory = 2 };

    FilePathHistory(Type type, const std::string& historyFile, unsigned short maxPathCount);

    // Replaces the list with the paths of its block; keeps it when the file
    // cannot be read.
    void load();
    // Rewrites the file with this list's block, keeping every other line.
    // The file is replaced only once the new text is completely written.
    void save();
    // Puts the new paths in front of the list, drops repeats, saves.
    void update(const std::vector<std::string>& newPaths);

    void setMaxPathCount(int count) { mMaxPathCount = count; }
    int maxPathCount() const { return mMaxPathCount; }
    int pathCount() const { return static_cast<int>(mPaths.size()); }
    // The first path for an index out of range; "" for an empty list.
    const std::string& getPath(int index) const;
    // Null for an index out of range.
    const char* getPathC(int index) const;
    bool hasPath(int index) const;

    // Null for an unknown type.
    const char* getStartLabel() const;
    const char* getEndLabel() const;

    Type getType() const { return mType; }
    const std::string& getHistoryFile() const { return mHistoryFile; }

private:
    bool inRange(int index) const { return index >= 0 && index < pathCount(); }

    Type mType;
    std::string mHistoryFile;
    std::vector<std::string> mPaths; // most recent first
    int mMaxPathCount;
};

// The three path histories of the process.
class HistorySettings {
public:
    // Creates the missing lists on the history file of the path table.
    static void init();
    // Null for an unknown type.
    static FilePathHistory* getFilePathHistory(FilePathHistory::Type type);
    static void shutdown();

    static FilePathHistory* mInFileHist; // owned, at most 35 paths
    static FilePathHistory* mInDirHist; // owned, at most 1 path
    static FilePathHistory* mOutDirHist; // owned, at most 1 path
};

} // namespace Configurations
