/*
 * Splits the selected-regions option at its brackets and reads each piece into a page index and a
 * polygon, which are then added to that page's engine data. The two members hold just the latest
 * region, so parse() stores each one before it reads the next. Bad input throws at once, and
 * regions added before it stay on their pages.
 */
#include "batch/document/model/SelectedRegions.h"

#include "batch/document/model/Document.h"
#include "batch/settings/Options.h"
#include "utility/Exceptions.h"
#include "utility/StringHandlers.h"

#include <vector>

namespace Talvo {
namespace Io {

using Utility::Converters::StringConverter;
using Utility::Handlers::StringHandler;

namespace {

[[noreturn]] void usageError(const std::string& reason)
{
    throw Exceptions::BaseException(Exceptions::BadUsage, reason);
}

} // namespace

SelectedRegionsParser::SelectedRegionsParser(Document::Document* document) : mpDocument(document), mPageIndex(0) {}

void SelectedRegionsParser::parse()
{
    const std::string& option = Options::OptionStoreFactory::create()->mSelectedRegions;
    // A missing option is no error: nothing is selected and no page is touched.
    if (option.empty() || !mpDocument)
        return;
    std::vector<std::string> tokens;
    StringHandler::getTokens(option, "[]", tokens);
    if (tokens.empty())
        usageError("Could not find squared brackets in the selected regions command-line option");
    const bool pdf = mpDocument->getDocumentType() == Document::PdfDocumentType;
    for (const std::string& token : tokens) {
        parse(token);
        if (pdf) {
            // Points into the 288-dpi units of PDF text and graphics.
            for (BasicPoint<int>& p : mPolygon.points) {
                // 72 points to the inch times 4 makes 288, so 100 becomes 400. Other document
                // types keep the numbers as given.
                p.x = Geometry::truncateToInt(static_cast<float>(p.x) * 4.0f);
                p.y = Geometry::truncateToInt(static_cast<float>(p.y) * 4.0f);
            }
        }
        // The page index was checked against the page count while parsing. push_back copies the
        // polygon, which the next region overwrites.
        mpDocument->getDocumentPage(mPageIndex)->getEngineDataHolder()->mRegions.push_back(mPolygon);
    }
}

void SelectedRegionsParser::parse(const std::string& region)
{
    // Polygon points are appended further down, so leftovers of the previous region would join
    // this one.
    mPolygon.points.clear();
    mPolygon.enclosingBox = BasicBox<int>();
    std::vector<std::string> items;
    StringHandler::getTokens(region, ":,", items);
    if (items.empty())
        usageError("Could not find colons and commas in the selected region of '" + region + "'");

    const std::string notEnoughPoints = "Not enough points are specified in the selected region of '" + region + "'";
    size_t first = 0;
    long long pageIndex = 0;
    if (mpDocument && mpDocument->getDocumentType() == Document::ImageDocumentType) {
        if (items.size() < 4)
            usageError(notEnoughPoints);
        // Five items can only be a page number and a rectangle, so the number is skipped unread.
        // With six or more, coordinates start at the first item; a page number before three points
        // makes seven and is refused as odd.
        if (items.size() == 5)
            first = 1; // a page number, and there is only one page
    } else {
        if (items.size() < 5)
            usageError(notEnoughPoints);
        // Pages count from 1 for the user and from 0 here. The wider type keeps the subtraction
        // from overflowing, and page 0 turns into -1, which is refused below.
        pageIndex = static_cast<long long>(StringConverter::convertToInt(items[0])) - 1;
        first = 1;
    }
    if (!mpDocument || pageIndex < 0 || pageIndex >= mpDocument->getPageCount())
        usageError("An invalid page number is specified '" + region + "' for the input file given");
    mPageIndex = static_cast<int>(pageIndex);

    std::vector<int> numbers;
    for (size_t i = first; i < items.size(); ++i)
        numbers.push_back(StringConverter::convertToInt(items[i]));
    // Four numbers are two opposite corners, not two points: 30,100,500,200 gives (30, 100), (500,
    // 100), (500, 200) and (30, 200), in order around the rectangle.
    if (numbers.size() == 4) {
        const int x1 = numbers[0], y1 = numbers[1], x2 = numbers[2], y2 = numbers[3];
        mPolygon.points = {BasicPoint<int>(x1, y1), BasicPoint<int>(x2, y1), BasicPoint<int>(x2, y2),
                           BasicPoint<int>(x1, y2)};
        return;
    }
    // Past this check there are at least six numbers, so a polygon has three points or more:
    // 10,10,200,10,100,150 gives (10, 10), (200, 10) and (100, 150).
    if (numbers.size() % 2 != 0)
        usageError("Could not find an Y coordinate from '" + region + "'");
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        mPolygon.points.push_back(BasicPoint<int>(numbers[i], numbers[i + 1]));
}

} // namespace Io
} // namespace Talvo
