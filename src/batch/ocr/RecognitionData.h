#pragma once

// Loaders of the character-recognition data files. For now each answers
// whether its files can be opened; the recogniser reads their contents.

class CharCompare {
public:
    // Templates of the times font, then of the helvetica font.
    bool Load(const char* timesPath, const char* helveticaPath);
};

class CharRules {
public:
    bool Load(const char* path);
};

class FilterSet {
public:
    bool Load(const char* path);
};

class NonStd_CharSet_Handler {
public:
    bool Load(const char* path);
};
