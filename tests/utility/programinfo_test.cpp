/*
 * Tests the records about company, owner, distributor and program, and the factories that each
 * hold one shared record. A factory's create call makes the record only if there is none, so new
 * values need a destroy first. Each group of checks ends with a destroy, as a record left behind
 * would reach later tests in the same process.
 */
#include "utility/ProgramInfo.h"

#include <gtest/gtest.h>

using namespace Utility::Configurations;

TEST(ProgramInfo, BuildYearComesFromCompilerDate)
{
    // The date text has a fixed width of 11, with one-digit days padded by a blank, so the year is
    // always the last four characters. Text that is too short, or null, gives 0.
    EXPECT_EQ(getBuildYear("Apr  4 2020"), 2020);
    EXPECT_EQ(getBuildYear("Dec 31 1999"), 1999);
    EXPECT_EQ(getBuildYear("short"), 0);
    EXPECT_EQ(getBuildYear(nullptr), 0);
    // Only a lower bound, because the result depends on when the code is built.
    EXPECT_GE(getBuildYear(), 2023);
}

TEST(ProgramInfo, FactoriesKeepTheFirstRecord)
{
    CompanyInfo* company = CompanyInfoFactory::create("A", "s@a", "i@a", "www.a");
    // The second call gets the first record back and its own arguments are ignored, as the name
    // check confirms.
    EXPECT_EQ(CompanyInfoFactory::create("B", "s@b", "i@b", "www.b"), company);
    EXPECT_EQ(company->getCompanyName(), "A");
    CompanyInfoFactory::destroy();
    CompanyInfoFactory::destroy(); // harmless
    EXPECT_EQ(CompanyInfoFactory::get(), nullptr);
    EXPECT_EQ(CompanyInfoFactory::create()->getCompanyName(), "Norvane Ltd.");
    CompanyInfoFactory::destroy();

    OwnerInfo* owner = OwnerInfoFactory::create();
    EXPECT_EQ(owner->getCopyrightFrom(), 2006);
    // Compared with the build year and not with a number, so the test holds in any year. An end
    // year of -1 is replaced in the same way, while 2019 is kept.
    EXPECT_EQ(owner->getCopyrightTo(), getBuildYear());
    EXPECT_EQ(owner->getCompanyName(), "Norvane Ltd.");
    OwnerInfoFactory::destroy();
    EXPECT_EQ(OwnerInfoFactory::create("O", "", "", "", 2001, -1)->getCopyrightTo(), getBuildYear());
    OwnerInfoFactory::destroy();
    owner = OwnerInfoFactory::create("O", "", "", "", 2001, 2019);
    EXPECT_EQ(owner->getCopyrightFrom(), 2001);
    EXPECT_EQ(owner->getCopyrightTo(), 2019);
    OwnerInfoFactory::destroy();

    EXPECT_EQ(DistributorInfoFactory::create()->getSupportEmail(), CompanyInfo().getSupportEmail());
    DistributorInfoFactory::destroy();

    ProgramInfo* program = ProgramInfoFactory::create("name", "id", "long", "messages", "code", "desc", "desc2",
                                                      "1.2.3", "package", "settings", "launcher");
    EXPECT_EQ(program->getName(), "name");
    EXPECT_EQ(program->getVersion(), "1.2.3");
    // This create call takes no year; the record must get the build year by itself.
    EXPECT_EQ(program->getBuildYear(), getBuildYear());
    EXPECT_EQ(program->getPackageName(), "package");
    EXPECT_EQ(program->getSettingsFolderName(), "settings");
    EXPECT_EQ(program->getLauncherName(), "launcher");
    EXPECT_EQ(ProgramInfoFactory::create("x", "", "", "", "", "", "", "", "", "", ""), program);
    ProgramInfoFactory::destroy();
    EXPECT_EQ(ProgramInfoFactory::get(), nullptr);
}
