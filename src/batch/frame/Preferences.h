#pragma once

// Typed user options in named categories, kept in the preferences file.

#include "utility/BaseSingletonFactory.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

namespace Talvo {
namespace Utils {

class Preferences {
public:
    class Category {
    public:
        class Option {
        public:
            enum Type : int { Unset = 0, String = 1, Int = 2, Float = 3, Bool = 4 };

            Option();
            // Parsed from the file's texts; deprecated may be null.
            Option(const char* name, const char* typeName, const char* valueText, const char* deprecated);

            void Clear();
            // Writes this option's block, deprecated or not.
            void Save(FILE* file, const std::string& category) const;

            const std::string& getName() const { return mName; }
            Type getType() const { return mType; }
            bool isDeprecated() const { return mDeprecated; }
            void setDeprecated(bool deprecated) { mDeprecated = deprecated; }
            // The typed value (std::string, int32_t, float or bool); null when unset.
            void* getValue();
            // The value as the file writes it; empty when unset.
            std::string getValueText() const;

            static const char* getTypeName(int type);

        private:
            std::string mName;
            Type mType;
            std::string mString;
            int32_t mInt;
            float mFloat;
            bool mBool;
            bool mDeprecated;
        };

        Category();
        Category(const Option& option, const std::string& name);

        // Adds a copy in name order. An option of the same name keeps its
        // value; a deprecated newcomer marks it deprecated.
        void Add(const Option& option);
        void* Find(const char* name);
        // Options that are not deprecated.
        int Size() const;
        void Save(FILE* file) const;

        const std::string& getName() const { return mName; }
        const std::list<Option>& getOptions() const { return mOptions; }

    private:
        std::string mName;
        std::list<Option> mOptions;
    };

    typedef Category::Option Option;

    // With load, reads the preferences file of the data folder.
    explicit Preferences(bool load = false);

    void Load(const char* path);
    bool Save();
    // With a null path the options go to standard output, without header.
    bool Save(const char* path);
    void Add(const Option& option, const char* category);
    // Null name: null. Null category: the first match in any category.
    void* Find(const char* name, const char* category);
    void Merge(const Preferences& other);

    const std::list<Category>& getCategories() const { return mCategories; }

private:
    std::list<Category> mCategories;
};

typedef Utility::BaseSingletonFactory<Preferences> PreferencesFactory;

} // namespace Utils
} // namespace Talvo
