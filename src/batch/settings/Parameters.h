#pragma once

// The named integer tuning parameters and the recognition data, loaded from
// the data folder by the first user.

#include "batch/geometry/IntTable.h"
#include "utility/BaseSingletonFactory.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Talvo {
namespace Utils {

// The tuning parameters the program reads, declared in Parameters.def.
enum class Param {
#define TALVO_PARAMETER(name, reader, least, most, step, meaning) name,
#include "batch/settings/Parameters.def"
    Count
};

struct ParamInfo {
    const char* name;
    const char* reader; // the subsystem folder that reads it
    int least, most, step; // the calibration range; step 0: not varied
    const char* meaning;
};

class Parameters {
public:
    // The character recogniser's tables live with the recogniser, which
    // installs their maker before the first user; loadOcr() loads them
    // around the score tables, in the order of the data files.
    class RecognitionData {
    public:
        virtual ~RecognitionData() = default;
        // The tables read before the score tables; false at the first
        // file that cannot be read.
        virtual bool loadTables() = 0;
        // The tables read after them.
        virtual bool loadCharSet() = 0;
        // The file the last failed load could not read.
        const std::string& getFailedPath() const { return mFailedPath; }
        // That file with the field, its offset and the problem, when known.
        std::string getFailure() const { return mFailure.empty() ? mFailedPath : mFailure; }

    protected:
        std::string mFailedPath;
        std::string mFailure;
    };
    typedef std::unique_ptr<RecognitionData> (*RecognitionDataMaker)();
    static void setRecognitionDataMaker(RecognitionDataMaker maker);
    static RecognitionDataMaker getRecognitionDataMaker();

    // Loads everything; throws Exceptions::BaseException code 12.
    Parameters();

    // Reads the parameter file and the recognition data under the "C"
    // locale, then makes the user's locale global again.
    void init();
    // Fills the parameter map; throws Exceptions::BaseException code 12,
    // naming the file, when it does not exist, cannot be opened or sets no
    // parameter.
    void load(const char* path);
    // Throws Exceptions::BaseException code 12, naming the file, at the
    // first file that a loader cannot read.
    void loadOcr();

    // A name the file did not set is added with 0.
    int32_t& operator()(const std::string& name);
    void setParameter(const std::string& name, int value);
    int32_t& operator()(Param key) { return (*this)(info(key).name); }

    // The process-wide value; creating the object may throw as the
    // constructor does.
    static int32_t get(Param key);
    // Sets the process-wide value, for the two written at run time.
    static void set(Param key, int value);
    static const ParamInfo& info(Param key);
    // Every declared parameter, in the order of Parameters.def.
    static const ParamInfo* declared(size_t& count);
    // Every parameter in name order: name, tab, value.
    void Print();

    // Reads one line of the parameter file into name and value; false for a
    // line to skip. valueText is empty when the line holds no value.
    static bool parseLine(const char* line, std::string& name, std::string& valueText);
    // Decimal with an optional sign, up to the first non-digit; 0 without
    // digits; clamped to the int range.
    static int32_t parseValue(const std::string& text);

    // Null when no maker was installed.
    RecognitionData* getRecognitionData() const { return mpRecognitionData.get(); }

    std::unique_ptr<RecognitionData> mpRecognitionData;
    IntTable mLineScoreTable;
    IntTable mCurveScoreTable;
    std::map<std::string, int32_t> mParameters;
    uint64_t mLoadedSize = 0; // bytes of the parameter file read
};

typedef Utility::BaseSingletonFactory<Parameters> ParametersFactory;

} // namespace Utils
} // namespace Talvo
