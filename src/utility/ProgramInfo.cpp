#include "utility/ProgramInfo.h"

#include <cstring>

namespace Utility {
namespace Configurations {

namespace {
const char* const kCompanyName = "Norvane Ltd.";
const char* const kSupportEmail = "support@norvane.com";
const char* const kInfoEmail = "info@norvane.com";
const char* const kWebAddress = "http://www.norvane.com";
const short kFirstCopyrightYear = 2006;
} // namespace

int getBuildYear(const char* compilerDate)
{
    // The year sits at indices 7 to 10, so 11 characters are the least that can be read; null or a
    // shorter text gives 0.
    if (!compilerDate || std::strlen(compilerDate) < 11)
        return 0;
    int year = 0;
    // For "Jan 05 2024" year runs through 2, 20, 202 and 2024. Text after the eleventh character
    // is ignored.
    for (int i = 7; i < 11; ++i) {
        // One non-digit rejects the whole date, so a partly read year such as 20 cannot be
        // returned.
        if (compilerDate[i] < '0' || compilerDate[i] > '9')
            return 0;
        year = year * 10 + (compilerDate[i] - '0');
    }
    return year;
}

const char* getBuildDate()
{
    // The date is fixed when this source file is compiled; a build that does not recompile it
    // keeps the older date. The literal has static storage, so callers must not free it.
    return __DATE__;
}

int getBuildYear()
{
    return getBuildYear(getBuildDate());
}

// ---------------------------------------------------------------- records

CompanyInfo::CompanyInfo()
    : mCompanyName(kCompanyName), mSupportEmail(kSupportEmail), mInfoEmail(kInfoEmail), mWebAddress(kWebAddress)
{
}

CompanyInfo::CompanyInfo(const std::string& companyName, const std::string& supportEmail,
                         const std::string& infoEmail, const std::string& webAddress)
    : mCompanyName(companyName), mSupportEmail(supportEmail), mInfoEmail(infoEmail), mWebAddress(webAddress)
{
}

OwnerInfo::OwnerInfo() : mCopyrightFrom(kFirstCopyrightYear), mCopyrightTo(0)
{
    // Replaces the 0 from the initialiser list with the build year.
    setCopyrightTo();
}

OwnerInfo::OwnerInfo(const std::string& companyName, const std::string& supportEmail, const std::string& infoEmail,
                     const std::string& webAddress, short copyrightFrom, short copyrightTo)
    : CompanyInfo(companyName, supportEmail, infoEmail, webAddress), mCopyrightFrom(copyrightFrom),
      mCopyrightTo(copyrightTo)
{
    // Only -1 asks for the build year; other values, 0 included, are stored as given.
    if (copyrightTo == -1)
        setCopyrightTo();
}

void OwnerInfo::setCopyrightTo()
{
    // The cast loses nothing, because a year read from four digits is at most 9999.
    mCopyrightTo = static_cast<short>(getBuildYear());
}

ProgramInfo::ProgramInfo(const std::string& name, const std::string& identifier, const std::string& longName,
                         const std::string& messageName, const std::string& code, const std::string& description,
                         const std::string& secondDescription, const std::string& version, int buildYear,
                         const std::string& packageName, const std::string& settingsFolderName,
                         const std::string& launcherName)
    : mName(name), mIdentifier(identifier), mLongName(longName), mMessageName(messageName), mCode(code),
      mDescription(description), mSecondDescription(secondDescription), mVersion(version), mBuildYear(buildYear),
      mPackageName(packageName), mSettingsFolderName(settingsFolderName), mLauncherName(launcherName)
{
}

// ---------------------------------------------------------------- factories

ProgramInfo* ProgramInfoFactory::mpProgram = nullptr;
// These pointers are null before any dynamic initialisation runs, so a create called from another
// file's static constructor is not undone later.
CompanyInfo* CompanyInfoFactory::mpCompany = nullptr;
OwnerInfo* OwnerInfoFactory::mpOwner = nullptr;
DistributorInfo* DistributorInfoFactory::mpDistributor = nullptr;

ProgramInfo* ProgramInfoFactory::create(const std::string& name, const std::string& identifier,
                                        const std::string& longName, const std::string& messageName,
                                        const std::string& code, const std::string& description,
                                        const std::string& secondDescription, const std::string& version,
                                        const std::string& packageName, const std::string& settingsFolderName,
                                        const std::string& launcherName)
{
    // The arguments count only while no record exists; a second call with other values returns the
    // first record unchanged.
    if (!mpProgram)
        mpProgram = new ProgramInfo(name, identifier, longName, messageName, code, description, secondDescription,
                                    version, getBuildYear(), packageName, settingsFolderName, launcherName);
    return mpProgram;
}

void ProgramInfoFactory::destroy()
{
    // Deleting null does nothing, so destroy may come before create or run twice. Pointers handed
    // out earlier dangle afterwards.
    delete mpProgram;
    mpProgram = nullptr;
}

CompanyInfo* CompanyInfoFactory::create()
{
    if (!mpCompany)
        mpCompany = new CompanyInfo();
    return mpCompany;
}

CompanyInfo* CompanyInfoFactory::create(const std::string& companyName, const std::string& supportEmail,
                                        const std::string& infoEmail, const std::string& webAddress)
{
    // Both overloads fill the same pointer, so whichever runs first decides between the built-in
    // texts and the given ones.
    if (!mpCompany)
        mpCompany = new CompanyInfo(companyName, supportEmail, infoEmail, webAddress);
    return mpCompany;
}

void CompanyInfoFactory::destroy()
{
    delete mpCompany;
    mpCompany = nullptr;
}

OwnerInfo* OwnerInfoFactory::create()
{
    if (!mpOwner)
        mpOwner = new OwnerInfo();
    return mpOwner;
}

OwnerInfo* OwnerInfoFactory::create(const std::string& companyName, const std::string& supportEmail,
                                    const std::string& infoEmail, const std::string& webAddress,
                                    short copyrightFrom, short copyrightTo)
{
    if (!mpOwner)
        mpOwner = new OwnerInfo(companyName, supportEmail, infoEmail, webAddress, copyrightFrom, copyrightTo);
    return mpOwner;
}

void OwnerInfoFactory::destroy()
{
    // The record is deleted as an OwnerInfo, which matters because the base class has no virtual
    // destructor.
    delete mpOwner;
    mpOwner = nullptr;
}

DistributorInfo* DistributorInfoFactory::create()
{
    // The default constructor passes through CompanyInfo, so this record starts with the same
    // built-in texts.
    if (!mpDistributor)
        mpDistributor = new DistributorInfo();
    return mpDistributor;
}

DistributorInfo* DistributorInfoFactory::create(const std::string& companyName, const std::string& supportEmail,
                                                const std::string& infoEmail, const std::string& webAddress)
{
    if (!mpDistributor)
        mpDistributor = new DistributorInfo(companyName, supportEmail, infoEmail, webAddress);
    return mpDistributor;
}

void DistributorInfoFactory::destroy()
{
    delete mpDistributor;
    mpDistributor = nullptr;
}

} // namespace Configurations
} // namespace Utility
