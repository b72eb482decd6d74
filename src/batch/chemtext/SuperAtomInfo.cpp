#include "batch/chemtext/SuperAtomInfo.h"

#include "batch/frame/AppSettings.h"
#include "utility/Exceptions.h"

#include <iostream>

bool SuperAtomDBase::Open(const std::string& path)
{
    if (mFile.is_open())
        mFile.close();
    mPath = path;
    mFile.open(path, std::ios::in | std::ios::binary);
    return mFile.is_open();
}

int SuperAtomAdFile::Open(const std::vector<std::string>& paths)
{
    mFiles.clear();
    for (size_t i = 0; i < paths.size(); ++i) {
        std::unique_ptr<std::ifstream> file(new std::ifstream(paths[i], std::ios::in | std::ios::binary));
        if (!file->is_open())
            return static_cast<int>(i);
        mFiles.push_back(std::move(file));
    }
    return -1;
}

void SuperAtomInfo::reportUnopenable(const std::string& path)
{
    std::cerr << "SuperAtomDBase::Init - Unable to open database file: " << path << std::endl;
}

void SuperAtomInfo::Init(int)
{
    using Configurations::AppSettings;
    SuperAtomDBase* database = Utility::BaseSingletonFactory<SuperAtomDBase>::create();
    SuperAtomAdFile* indexes = Utility::BaseSingletonFactory<SuperAtomAdFile>::create();

    const std::string databasePath = AppSettings::getPath(AppSettings::SuperAtomDatabaseFile, nullptr);
    if (!database->Open(databasePath)) {
        reportUnopenable(databasePath);
        throw Exceptions::BaseException(Exceptions::SuperAtomDatabaseError, Exceptions::Error);
    }
    std::vector<std::string> indexPaths;
    for (int id = AppSettings::SuperAtomIndexFile0; id <= AppSettings::SuperAtomIndexFile6; ++id)
        indexPaths.push_back(AppSettings::getPath(static_cast<AppSettings::PathIdType>(id), nullptr));
    const int failed = indexes->Open(indexPaths);
    if (failed >= 0) {
        reportUnopenable(indexPaths[static_cast<size_t>(failed)]);
        throw Exceptions::BaseException(Exceptions::SuperAtomDatabaseError, Exceptions::Error);
    }
}
