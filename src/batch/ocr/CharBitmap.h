#pragma once

#include <vector>

// A matrix of records of floating values, read from a whitespace-separated
// text file, record after record.
class CharBitmap {
public:
    CharBitmap() : mRecordCount(0), mValueCount(0) {}

    // records x values, all cleared. Negative counts give an empty matrix.
    void Init(int recordCount, int valueCount);
    // False when the file cannot be opened or a number cannot be read.
    bool Load(const char* path);
    // For each record below both the record count and count: the smallest
    // of 32000 and the squared distances (values scaled by 100) to every
    // later record.
    void CalcMinDist_of_MatrixRows(int* distances, int count) const;

    int recordCount() const { return mRecordCount; }
    int valueCount() const { return mValueCount; }
    // 0 outside the matrix.
    float value(int record, int index) const;

    static const int MaxDistance = 32000;

private:
    int mRecordCount;
    int mValueCount;
    std::vector<float> mValues;
};
