/*
 * Holds the descriptive data of a program and of the parties behind it, and gives shared access to
 * one record of each kind. Code at start-up calls a factory's create with the texts it wants, and
 * other code reads them through get and the record's getters. Owner and distributor records extend
 * the company record but live in factories of their own, so creating one leaves the other pointers
 * as they were. The records belong to the factories, and callers must not delete them.
 */
#pragma once

#include <string>

namespace Utility {
namespace Configurations {

// Year of a compiler date "Mmm dd yyyy" (characters 8 to 11).
int getBuildYear(const char* compilerDate);
// basekit's build date as the compiler writes it, "Mmm dd yyyy".
const char* getBuildDate();
// Year of basekit's build.
int getBuildYear();

// The destructor is not virtual, so a derived record must be deleted through its own type, as the
// factories do.
class CompanyInfo {
public:
    CompanyInfo();
    CompanyInfo(const std::string& companyName, const std::string& supportEmail, const std::string& infoEmail,
                const std::string& webAddress);

    // The getters return references into the record, so copy a text that has to outlive the
    // factory's destroy.
    const std::string& getCompanyName() const { return mCompanyName; }
    const std::string& getSupportEmail() const { return mSupportEmail; }
    const std::string& getInfoEmail() const { return mInfoEmail; }
    const std::string& getWebAddress() const { return mWebAddress; }

protected:
    std::string mCompanyName;
    std::string mSupportEmail;
    std::string mInfoEmail;
    std::string mWebAddress;
};

class OwnerInfo : public CompanyInfo {
public:
    OwnerInfo();
    OwnerInfo(const std::string& companyName, const std::string& supportEmail, const std::string& infoEmail,
              const std::string& webAddress, short copyrightFrom, short copyrightTo);

    short getCopyrightFrom() const { return mCopyrightFrom; }
    short getCopyrightTo() const { return mCopyrightTo; }
    // Last year = the build year.
    void setCopyrightTo();

private:
    short mCopyrightFrom;
    short mCopyrightTo;
};

class DistributorInfo : public CompanyInfo {
public:
    // The using line below does not bring in the base's default constructor; this one calls it and
    // so gets the built-in texts.
    DistributorInfo() = default;
    using CompanyInfo::CompanyInfo;
};

// The values are set by the constructor and there are no setters, so a change means destroying the
// factory's record and creating a new one.
class ProgramInfo {
public:
    // All parameters but the year are strings, so the compiler cannot catch two that are swapped.
    // The order is that of the factory's create, which leaves out buildYear and supplies it
    // itself.
    ProgramInfo(const std::string& name, const std::string& identifier, const std::string& longName,
                const std::string& messageName, const std::string& code, const std::string& description,
                const std::string& secondDescription, const std::string& version, int buildYear,
                const std::string& packageName, const std::string& settingsFolderName,
                const std::string& launcherName);

    const std::string& getName() const { return mName; }
    const std::string& getIdentifier() const { return mIdentifier; }
    const std::string& getLongName() const { return mLongName; }
    const std::string& getMessageName() const { return mMessageName; }
    const std::string& getCode() const { return mCode; }
    const std::string& getDescription() const { return mDescription; }
    const std::string& getSecondDescription() const { return mSecondDescription; }
    const std::string& getVersion() const { return mVersion; }
    // Returns the stored year. Inside this class the name hides the free getBuildYear functions,
    // which need their namespace in front there.
    int getBuildYear() const { return mBuildYear; }
    const std::string& getPackageName() const { return mPackageName; }
    const std::string& getSettingsFolderName() const { return mSettingsFolderName; }
    const std::string& getLauncherName() const { return mLauncherName; }

private:
    std::string mName;
    std::string mIdentifier;
    std::string mLongName;
    std::string mMessageName;
    std::string mCode;
    std::string mDescription;
    std::string mSecondDescription;
    std::string mVersion;
    int mBuildYear;
    std::string mPackageName;
    std::string mSettingsFolderName;
    std::string mLauncherName;
};

// Factories: the first create wins; destroy deletes and forgets the record.
class ProgramInfoFactory {
public:
    static ProgramInfo* create(const std::string& name, const std::string& identifier, const std::string& longName,
                               const std::string& messageName, const std::string& code,
                               const std::string& description, const std::string& secondDescription,
                               const std::string& version, const std::string& packageName,
                               const std::string& settingsFolderName, const std::string& launcherName);
    // Creates nothing: the result is null before the first create and again after destroy.
    static ProgramInfo* get() { return mpProgram; }
    static void destroy();

private:
    static ProgramInfo* mpProgram; // owned
};

class CompanyInfoFactory {
public:
    // Uses the built-in texts, but only when no record exists yet; otherwise the existing one
    // comes back with whatever texts it has.
    static CompanyInfo* create();
    static CompanyInfo* create(const std::string& companyName, const std::string& supportEmail,
                               const std::string& infoEmail, const std::string& webAddress);
    static CompanyInfo* get() { return mpCompany; }
    static void destroy();

private:
    static CompanyInfo* mpCompany; // owned
};

class OwnerInfoFactory {
public:
    static OwnerInfo* create();
    // A last year of -1 becomes the build year.
    static OwnerInfo* create(const std::string& companyName, const std::string& supportEmail,
                             const std::string& infoEmail, const std::string& webAddress, short copyrightFrom,
                             short copyrightTo);
    // Null until an owner record is created; a company record made by CompanyInfoFactory does not
    // show up here.
    static OwnerInfo* get() { return mpOwner; }
    static void destroy();

private:
    static OwnerInfo* mpOwner; // owned
};

class DistributorInfoFactory {
public:
    static DistributorInfo* create();
    static DistributorInfo* create(const std::string& companyName, const std::string& supportEmail,
                                   const std::string& infoEmail, const std::string& webAddress);
    static DistributorInfo* get() { return mpDistributor; }
    // Ends the life of the record for every holder of its pointer, so call it when no one reads
    // the texts any more.
    static void destroy();

private:
    static DistributorInfo* mpDistributor; // owned
};

} // namespace Configurations

namespace Main {

// Start-up and shutdown hooks for global graphics settings; empty.
class GlSettings {
public:
    GlSettings() {}
    static void init() {}
    static void shutdown() {}
};

} // namespace Main
} // namespace Utility
