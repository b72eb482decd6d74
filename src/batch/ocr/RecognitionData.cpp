#include "batch/ocr/RecognitionData.h"

#include <fstream>

namespace {
bool opens(const char* path)
{
    return path && std::ifstream(path).is_open();
}
} // namespace

bool CharCompare::Load(const char* timesPath, const char* helveticaPath)
{
    return opens(timesPath) && opens(helveticaPath);
}

bool CharRules::Load(const char* path)
{
    return opens(path);
}

bool FilterSet::Load(const char* path)
{
    return opens(path);
}

bool NonStd_CharSet_Handler::Load(const char* path)
{
    return opens(path);
}
