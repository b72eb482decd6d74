#include "batch/ocr/CharBitmap.h"

#include <fstream>
#include <locale>

void CharBitmap::Init(int recordCount, int valueCount)
{
    if (recordCount <= 0 || valueCount <= 0) {
        mRecordCount = mValueCount = 0;
        mValues.clear();
        return;
    }
    mRecordCount = recordCount;
    mValueCount = valueCount;
    mValues.assign(static_cast<size_t>(recordCount) * static_cast<size_t>(valueCount), 0.0f);
}

bool CharBitmap::Load(const char* path)
{
    if (!path)
        return false;
    std::ifstream in(path);
    if (!in)
        return false;
    in.imbue(std::locale::classic());
    for (float& value : mValues)
        if (!(in >> value))
            return false;
    return true;
}

float CharBitmap::value(int record, int index) const
{
    if (record < 0 || record >= mRecordCount || index < 0 || index >= mValueCount)
        return 0.0f;
    return mValues[static_cast<size_t>(record) * static_cast<size_t>(mValueCount) + static_cast<size_t>(index)];
}

void CharBitmap::CalcMinDist_of_MatrixRows(int* distances, int count) const
{
    if (!distances)
        return;
    for (int i = 0; i < mRecordCount && i < count; ++i) {
        double smallest = MaxDistance;
        for (int j = i + 1; j < mRecordCount; ++j) {
            double sum = 0;
            for (int k = 0; k < mValueCount; ++k) {
                const double difference = 100.0 * value(j, k) - 100.0 * value(i, k);
                sum += difference * difference;
            }
            if (sum < smallest)
                smallest = sum;
        }
        distances[i] = static_cast<int>(smallest);
    }
}
