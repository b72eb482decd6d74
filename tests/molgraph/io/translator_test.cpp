/*
 * Checks how the translator behaves between an input and an output stream, mainly when it cannot
 * translate. A format pair without a reader or writer must leave both streams as they were, and
 * unreadable input must produce no output and no atoms. The last test reads one small CML
 * structure and tells the two XML dialects apart by the text they write.
 */
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "molgraph/ct/MolCT.h"
#include "molgraph/io/UniversalTranslator.h"

namespace {

// Serves as a tag on a stream's locale: has_facet finds this class only while the imbued locale,
// or a copy of it, is still in place.
class MarkerPunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
};

} // namespace

TEST(UniversalTranslator, FormatWithoutReaderOrWriterLeavesStreamsUntouched)
{
    struct Case {
        IO::MolCTStreamFormatEnum from;
        IO::MolCTStreamFormatEnum to;
    };
    const Case cases[] = {
        {IO::InchiFormat, IO::MolFormat},
        {IO::MolFormat, IO::InchiFormat},
        {IO::UnknownFormat, IO::MolFormat},
        {IO::MolFormat, static_cast<IO::MolCTStreamFormatEnum>(-1)},
    };
    for (const Case& c : cases) {
        // The locale takes ownership of the facet and deletes it, so the bare new needs no
        // matching delete.
        const std::locale marker(std::locale::classic(), new MarkerPunct);
        std::istringstream in("input text");
        in.imbue(marker);
        std::ostringstream out;
        out.imbue(marker);
        IO::UniversalTranslator translator;
        translator.setInStream(in);
        translator.setOutStream(out);
        EXPECT_FALSE(translator.translate(c.from, c.to)) << c.from << "->" << c.to;
        // Position 0 and a good state together show that no character was read, not even to look
        // at the input.
        EXPECT_EQ(in.tellg(), 0);
        EXPECT_TRUE(in.good());
        EXPECT_TRUE(std::has_facet<MarkerPunct>(in.getloc()));
        EXPECT_TRUE(out.str().empty());
        EXPECT_TRUE(std::has_facet<MarkerPunct>(out.getloc()));
    }
}

TEST(UniversalTranslator, FailedReadWritesNothing)
{
    // Text that no reader takes for a structure: the writer must never run.
    // An RGfile without block keys reads as an empty table, and a sketch reader
    // keeps whatever a damaged stream held, so neither is a source here.
    const IO::MolCTStreamFormatEnum sources[] = {IO::SdfFormat, IO::MolFormat, IO::CdxFormat,
                                                 IO::QlnFormat, IO::CmlFormat};
    const IO::MolCTStreamFormatEnum targets[] = {IO::SdfFormat, IO::MolFormat, IO::RgFormat,
                                                 IO::CdxFormat, IO::SkcFormat, IO::QlnFormat,
                                                 IO::CmlFormat};
    for (IO::MolCTStreamFormatEnum from : sources)
        for (IO::MolCTStreamFormatEnum to : targets) {
            // Each of the 35 pairs gets its own translator and streams, so one failure cannot
            // affect the next.
            IO::UniversalTranslator translator;
            std::istringstream in("not a structure\n");
            std::ostringstream out;
            translator.setInStream(in);
            translator.setOutStream(out);
            EXPECT_FALSE(translator.translate(from, to)) << from << "->" << to;
            EXPECT_TRUE(out.str().empty()) << from << "->" << to;
            const CT::MolCT& molCT = translator.getMolCT();
            // Equal begin and end iterators mean that the table holds no atoms.
            EXPECT_EQ(molCT.allAtoms().first, molCT.allAtoms().second);
        }
}

TEST(UniversalTranslator, WithoutStreamsAnswersFalse)
{
    IO::UniversalTranslator translator;
    EXPECT_FALSE(translator.translate(IO::MolFormat, IO::MolFormat));
}

TEST(UniversalTranslator, CmlAndQlnWritersWriteTheirOwnDialect)
{
    const char* cml =
        "<cml><molecule id=\"m1\"><atomArray>"
        "<atom id=\"a1\" elementType=\"C\" x2=\"0\" y2=\"0\"/>"
        "<atom id=\"a2\" elementType=\"O\" x2=\"1\" y2=\"0\"/>"
        "</atomArray><bondArray><bond atomRefs2=\"a1 a2\" order=\"1\"/></bondArray>"
        "</molecule></cml>";
    struct Case {
        IO::MolCTStreamFormatEnum to;
        bool wrapped;
    };
    const Case cases[] = {{IO::CmlFormat, false}, {IO::QlnFormat, true}};
    for (const Case& c : cases) {
        IO::UniversalTranslator translator;
        std::istringstream in(cml);
        std::ostringstream out;
        translator.setInStream(in);
        translator.setOutStream(out);
        ASSERT_TRUE(translator.translate(IO::CmlFormat, c.to)) << c.to;
        // Only the QLN output may contain QHead, while the molecule element must appear in both.
        EXPECT_EQ(out.str().find("QHead") != std::string::npos, c.wrapped) << out.str();
        EXPECT_NE(out.str().find("<molecule"), std::string::npos);
    }
}
