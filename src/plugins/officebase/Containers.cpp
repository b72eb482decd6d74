/*
 * Makes, empties and frees the reusable export streams, and prints an exporter's progress lines.
 * The base's resize() sets the size and then calls clearElements(), which makes missing streams
 * and empties existing ones. destroyElements() can therefore leave null slots behind in the
 * vector.
 */
#include "plugins/officebase/Containers.h"

#include <iostream>

namespace Plugins {
namespace Base {
namespace Engine {

StreamManager::~StreamManager()
{
    // The base destructor can no longer reach this class's override, so the streams are freed
    // here.
    destroyElements();
}

void StreamManager::destroyElements()
{
    mSize = 0;
    // Covers the slots past the logical size too, since they still own streams.
    for (StreamType*& stream : mElements) {
        delete stream;
        stream = nullptr;
    }
}

void StreamManager::clearElements()
{
    for (int i = 0; i < mSize; ++i) {
        StreamType*& stream = mElements[static_cast<size_t>(i)];
        if (!stream)
            stream = new StreamType();
        stream->format = STREAM_DATA_FORMAT_UNKNOWN;
        stream->data.str(std::string());
        // str() leaves the state flags alone; clear() drops an eof or fail left by reading.
        stream->data.clear();
        stream->alternativeText.str(std::string());
        stream->alternativeText.clear();
    }
}

void ExportModeHandler::writeTrace(int page, int object, bool starting)
{
    const int mode = static_cast<int>(mExportMode);
    if (mode & EXPORT_OBJECTS) {
        if (!starting)
            std::cout << "Finished: ";
        if (object == -1)
            std::cout << "Extracting objects from Page " << page + 1 << '\n';
        else
            std::cout << "Extracting Object " << object + 1 << " from Page " << page + 1 << '\n';
    } else if ((mode & EXPORT_OBJECT_FORMATS) && object != -1) {
        if (!starting)
            std::cout << "Finished: ";
        std::cout << "Extracting the format of Object " << object + 1 << " from Page " << page + 1 << '\n';
    }
    std::cout.flush();
}

} // namespace Engine
} // namespace Base
} // namespace Plugins
