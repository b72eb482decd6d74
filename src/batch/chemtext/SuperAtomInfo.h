#pragma once

// Process-wide read access to the superatom database. For now it opens the
// database and its index files and keeps them open; reading the records
// comes with the chemical-text interpreter.

#include "utility/BaseSingletonFactory.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The database file "SuperAtom.dat".
class SuperAtomDBase {
public:
    bool Open(const std::string& path);
    bool isOpen() const { return mFile.is_open(); }
    const std::string& getPath() const { return mPath; }

private:
    std::ifstream mFile;
    std::string mPath;
};

// The index files "SuperAtom.ind0" to "SuperAtom.ind6".
class SuperAtomAdFile {
public:
    // Answers the index of the first file that cannot be opened, or -1.
    int Open(const std::vector<std::string>& paths);
    int openCount() const { return static_cast<int>(mFiles.size()); }

private:
    std::vector<std::unique_ptr<std::ifstream>> mFiles;
};

class SuperAtomInfo {
public:
    // Opens the database (path id 16) and its indexes (18 to 24). With 0 the
    // backup copies would be written too; the batch program passes 1.
    // Throws Exceptions::BaseException code 13 when a file cannot be opened.
    void Init(int mode);

    static void reportUnopenable(const std::string& path);
};

class SuperAtomInfoFactory : public Utility::BaseSingletonFactory<SuperAtomInfo> {
};
