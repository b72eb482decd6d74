#pragma once

// The superatom database on disk: one record (SuperAtom) with its binary and
// text forms, the data file "SuperAtom.dat" (SuperAtomDBase) and one index
// file "SuperAtom.ind<n>" (SuperAtomAdFile). Every integer in both files is
// a 4-byte big-endian signed integer; a string is its byte count (text plus
// terminating zero) followed by those bytes.

#include "batch/structuretable/ChemStrucTable.h"

#include <cstdio>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Utility {
class ByteCursor;
}

// Reads big-endian integers and strings from a C file, or from the file's
// bytes in memory, without passing a byte budget: the physical end of the
// file, or less when the caller knows where the data ends. Once a read fails
// the reader is exhausted and every later read fails too, so a damaged
// record cannot send it elsewhere.
class SuperAtomFileReader {
public:
    // limit < 0: up to the end of the file.
    SuperAtomFileReader(FILE* file, long long limit);
    // The bytes from the cursor's position on; the cursor moves along.
    SuperAtomFileReader(Utility::ByteCursor& cursor, long long limit);

    bool readInt(int& value);
    // Reads n bytes, keeping the first `capacity` of them in out.
    bool readBytes(char* out, long long n, long long capacity);
    bool skip(long long n);
    // Whether count items of itemBytes each can still be there.
    bool fits(long long count, long long itemBytes) const;
    long long left() const { return mLeft; }
    void exhaust() { mLeft = 0; }
    // Takes the bytes someone else read from the same file since the last
    // call into account; false, and exhausted, when they overran the budget.
    bool consumedElsewhere(long long bytes);
    // Reads a structure table at the position with the table's own reader
    // and takes its bytes off the budget; false when either failed.
    bool readTable(ChemStrucTable& table);
    FILE* file() const { return mpFile; }

private:
    FILE* mpFile; // borrowed
    Utility::ByteCursor* mpCursor = nullptr; // borrowed
    long long mLeft;
};

class SuperAtom {
public:
    static constexpr int TextBytes = 41;
    static constexpr int MaxTextLength = TextBytes - 1;
    static constexpr int FormBytes = 80;
    static constexpr int MaxLetters = 10;
    static constexpr int MaxForms = 15;

    SuperAtom();
    SuperAtom(const SuperAtom& other);
    SuperAtom& operator=(const SuperAtom& other);
    void copy(const SuperAtom& other) { *this = other; }

    // As constructed, with the nature "superatom_group".
    void Clear();
    // Forgets the bonded letters, the sub-structure and the input forms.
    void Init();

    // At most 40 characters, without surrounding blanks; null gives "".
    void NewItem(const char* text);
    void NewName(const char* text);
    void NewNature(const char* text);
    void NewEquivalent(const char* text);

    // A 16th form is refused; a form of 80 characters or more is cut to 79.
    // Both are reported on standard error. False when refused.
    bool AddInput_form(const char* form);
    // Appends a bonded letter; false beyond ten.
    bool AddLetterBonded(int row);

    const char* CharField(int field) const;
    int IntField(int field) const;
    int TypeOfField(int field) const;
    int Compare(const SuperAtom& other, int field) const;
    bool operator<(const SuperAtom& other) const;

    // Bytes of the record without its leading record length.
    int RecordLength() const;
    // Fields 2 to 19 at the current position; false when a write failed.
    bool Put(FILE* file) const;
    // Resets the record as Clear does and reads fields 2 to 19 from the
    // current position, at most limit bytes (< 0: to the end of the file).
    // Damaged fields are reported and skipped; false when any was.
    bool Get(FILE* file, long long limit = -1);
    // The same from the file's bytes in memory, from the cursor's position.
    bool Get(Utility::ByteCursor& cursor, long long limit = -1);
    static bool FileWrite(const char* text, FILE* file);
    static int StringLength(const char* text);
    // The rest of the line, blanks trimmed, at most 40 characters, into a
    // field of TextBytes bytes.
    static void GetString(char* field, std::istream& in);
    // Text as NewItem and the other text setters keep it, into a field of
    // TextBytes bytes.
    static void CopyTrimmed(char* field, const char* text) { setText(field, text); }

    void loadAttachments();

    void OutputDump(std::ostream& out) const;
    bool GetASCII(std::istream& in);
    // The console forms: asks a whole record on standard input, prints one.
    std::istream& Input();
    void Output() const;

    char item[TextBytes];
    char name[TextBytes];
    char nature[TextBytes];
    int code;
    int connections;
    char equivalent[TextBytes];
    int hydrogens;
    int charge;
    int stereochemistry;
    int m_charges_allowed;
    int p_charges_allowed;
    int letter_bonded[MaxLetters];
    int letter_bonded_count;
    int is_chemical_formula;
    int is_subcon_tab;
    ChemStrucTable subcon_tab;
    int input_form_count;
    char input_form[MaxForms][FormBytes];

private:
    void reset(const char* natureText);
    static void setText(char* field, const char* text);
    static bool readString(SuperAtomFileReader& reader, char* field, int capacity);
    bool getFields(SuperAtomFileReader& reader);
};

// The fields of a record that the sorted keys and the formula symbols look
// at, as a read of the whole record gives them.
struct SuperAtomSummary {
    char item[SuperAtom::TextBytes] = {};
    char nature[SuperAtom::TextBytes] = {};
    char equivalent[SuperAtom::TextBytes] = {};
    int code = 0;
    int is_chemical_formula = 0;

    void assign(const SuperAtom& record);
};

// The data file. One process-wide object through
// Utility::BaseSingletonFactory<SuperAtomDBase>; every operation opens the
// file, works and closes it, except between New and Close.
class SuperAtomDBase {
public:
    SuperAtomDBase();
    ~SuperAtomDBase();
    SuperAtomDBase(const SuperAtomDBase&) = delete;
    SuperAtomDBase& operator=(const SuperAtomDBase&) = delete;

    // Opens the file for update, else read-only, and reads its length.
    // Throws Exceptions::BaseException code 13 when it cannot be opened at
    // all or is too short to hold its length.
    void Init();
    // The record length read, 0 on failure.
    int Read(SuperAtom& record, int address);
    // The summary of the record Read would give, and the same length. Keeps
    // the summary alone of a record read whole: for loops over every record,
    // which need little of each.
    int ReadSummary(SuperAtomSummary& summary, int address);
    // 0 on failure.
    int FileLength();
    // Address -1: at the current position of the file left open by New.
    int WriteOnFile(const SuperAtom& record, int address);
    int WriteLength(int length);
    int UpdateLength(int delta);
    int New();
    int Close();
    void BackUp();
    const char* FileName() const { return mPath.c_str(); }
    // A new copy the caller frees with delete[].
    void FileName(char*& out) const;

    bool isReadOnly() const { return mReadOnly; }

    // Looks at the file's state as a read does and answers a number that
    // changes whenever the records kept from the file are dropped: the file
    // was opened again, written or found changed.
    unsigned long long recordsGeneration();
    // The summary of the record at address as a read would give it, when the
    // record or its summary is kept already (the file's state looked at as a
    // read does); null otherwise. Valid until the next call on this object.
    const SuperAtomSummary* keptSummary(int address);

    // While one is alive, reads look at the data file's state once, at the
    // first read, rather than at every read: for loops over many records.
    class ReadBatch {
    public:
        explicit ReadBatch(SuperAtomDBase& database) : mDatabase(database) { ++mDatabase.mBatchDepth; }
        ~ReadBatch()
        {
            if (--mDatabase.mBatchDepth == 0)
                mDatabase.mBatchStamped = false;
        }
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        SuperAtomDBase& mDatabase;
    };

private:
    // What tells one state of the data file from another.
    struct FileStamp {
        bool valid = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedSeconds = 0;
        long long modifiedNanoseconds = 0;
        long long changedSeconds = 0;
        long long changedNanoseconds = 0;

        bool operator==(const FileStamp& other) const;
    };
    struct ReadRecord {
        SuperAtom record;
        int length = 0;
    };
    struct ReadSummaryRecord {
        SuperAtomSummary summary;
        int length = 0;
    };

    void loadPaths();
    void report(const char* message, const std::string& tail) const;
    FileStamp stampOfFile() const;
    FileStamp stampForRead();
    // The state a read sees; the kept records are dropped when it changed.
    FileStamp stampRecords();
    // Reads the record at address from the file in the given state; whole
    // tells whether it was read whole. The record length read, 0 on failure.
    int readRecord(SuperAtom& record, int address, const FileStamp& stamp, bool& whole);
    // Keeps a record read whole (address not kept yet).
    void keepRecord(int address, const SuperAtom& record, int length);
    void forgetRecords()
    {
        mRecords.clear();
        mSummaries.clear();
        mFileBytes.clear();
        mHasFileBytes = false;
        mBatchStamped = false;
        ++mGeneration;
    }
    // The file's bytes, read once per state of the file; false when they
    // could not be read whole.
    bool loadFileBytes(const FileStamp& stamp);

    std::string mPath;
    std::string mBackupPath;
    FILE* mpFile; // owned while open
    int mFileLength;
    int mHeaderLength;
    bool mReadOnly;
    // Records read whole, by address, while the file keeps mRecordsStamp.
    std::map<int, ReadRecord> mRecords;
    // Summaries of records read whole by ReadSummary, likewise.
    std::map<int, ReadSummaryRecord> mSummaries;
    SuperAtom mScratchRecord;
    SuperAtomSummary mScratchSummary;
    std::string mFileBytes;
    bool mHasFileBytes = false;
    FileStamp mRecordsStamp;
    unsigned long long mGeneration = 0;
    int mBatchDepth = 0;
    // Whether mRecordsStamp was taken within the current batch.
    bool mBatchStamped = false;
};

// One index file: a header of file length and operation number, then the
// entries. The process-wide object for index 0 is
// Utility::BaseSingletonFactory<SuperAtomAdFile>; each sorted key has one
// more. Arrays handed in and out hold the entry count in element 0.
class SuperAtomAdFile {
public:
    static constexpr int IndexCount = 7;
    // Entries an index may hold, and the element count of a full array.
    static constexpr int MaxEntries = 1198;
    static constexpr int ArraySize = 1200;

    SuperAtomAdFile();
    ~SuperAtomAdFile();
    SuperAtomAdFile(const SuperAtomAdFile&) = delete;
    SuperAtomAdFile& operator=(const SuperAtomAdFile&) = delete;

    // Opens index 0 to 6 and creates it when missing.
    void Init(int index);
    // Throw Exceptions::BaseException code 13 when the index cannot be
    // opened, holds more than MaxEntries or claims more than the file holds.
    void PutInArray(std::vector<int>& array);
    std::vector<int> PutInArray();
    // Operation 0 means the one last read plus one.
    void StoreArray(const std::vector<int>& array, int operation);
    void StoreArray(const int* array, int operation);
    // Without a message or an exception: false when the index cannot be
    // written (opened read-only, or its folder refuses the new file). The
    // operation number is written as given.
    bool tryStoreArray(const std::vector<int>& array, int operation);
    void AddAddress(int address);
    int OperationsNumber();
    void OutputContent();
    void BackUp();
    const char* FileName() const;
    void FileName(char*& out) const;

    int index() const { return mIndex; }
    int operation() const { return mOperation; }
    bool isReadOnly() const { return mReadOnly; }

private:
    void loadPaths();
    const std::string& path() const;
    // Reports the message with the path (unless stopping) and throws code 13.
    [[noreturn]] void fail(const char* message);
    // Reads the header; false when it is damaged (shorter than the header,
    // or claiming more entries than the file holds).
    bool readHeader(FILE* file, long long& entries);
    void readEntries(const char* operationName, std::vector<int>& array, bool limited);
    // The whole file through a temporary file in the same folder.
    bool replaceFile(const std::vector<int>& array, int operation);

    std::vector<std::string> mPaths;
    std::vector<std::string> mBackupPaths;
    FILE* mpFile; // owned while open
    int mFileLength;
    int mOperation;
    int mHeaderLength;
    int mIndex;
    bool mReadOnly;
};

namespace SuperAtomFiles {

bool readBigEndianInt(FILE* file, int& value);
bool writeBigEndianInt(FILE* file, int value);
// Bytes from the current position to the end; -1 when unknown.
long long bytesLeft(FILE* file);

} // namespace SuperAtomFiles
