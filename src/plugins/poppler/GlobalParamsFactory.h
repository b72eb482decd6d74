#pragma once

namespace Plugins {
namespace Poppler {

// Owns the engine's one process-wide global-parameters object.
class GlobalParamsFactory
{
public:
    // Creates the object on the engine data directory when none exists or
    // when force is set; otherwise nothing happens.
    static void create(const char* dataDir, bool force);

    // As create(dataDir, true), but only when the first document is opened:
    // building the object reads the engine's data folder, which a run on
    // pictures never needs.
    static void createForFirstDocument(const char* dataDir);

    // Creates the object that createForFirstDocument put off, if any; called
    // before a document is opened.
    static void createPending();

    // Adds a directory that the engine searches for fonts after its own,
    // from the next document opened on; ignored without an object, made or
    // put off.
    static void setFontsDir(const char* dir);

    // Hands the directories added since the last call to fontconfig; called
    // before a document is opened.
    static void applyFontsDirs();

    static void destroy();

private:
    GlobalParamsFactory() = delete;
};

} // namespace Poppler
} // namespace Plugins
