/*
 * Sets, clears and compares label text; setSymbol drops all old formatting and sizes both
 * per-character lists to the new text, so "CO2" gets three normal positions and three empty
 * connection sets.
 */
#include "molgraph/ct/FormattedLabel.h"

#include <locale>

namespace CT {

bool FormattedLabel::operator==(const FormattedLabel& other) const
{
    // Equal lengths are required first, which keeps the index below valid for both texts.
    if (mText.size() != other.mText.size())
        return false;
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale());
    for (std::size_t i = 0; i < mText.size(); ++i)
        if (ctype.toupper(mText[i]) != ctype.toupper(other.mText[i]))
            return false;
    return true;
}

void FormattedLabel::clear()
{
    mText.clear();
    mPositions.clear();
    mConnections.clear();
    mFlags = 0;
}

void FormattedLabel::setSymbol(const char* text)
{
    clear();
    // A null pointer gives an empty label with empty lists.
    if (text)
        mText = text;
    mPositions.resize(mText.size(), kNormalPosition);
    mConnections.resize(mText.size());
}

void FormattedLabel::setSymbol(const std::string& text)
{
    clear();
    mText = text;
    mPositions.resize(mText.size(), kNormalPosition);
    mConnections.resize(mText.size());
}

bool FormattedLabel::isConnected(int i) const
{
    return i >= 0 && static_cast<std::size_t>(i) < mConnections.size() && !mConnections[i].empty();
}

} // namespace CT
