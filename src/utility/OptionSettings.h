#pragma once

namespace Utility {
namespace Options {

// Holds a program's option objects from start-up to shutdown. The option
// store itself belongs to the program's store factory.
template <typename Store, typename StoreReporter, typename DescriptionStore, typename DescriptionReporter,
          typename Parser>
class OptionSettings {
public:
    // Deletes the store reporter, the description store, the description
    // reporter and the parser, in this order.
    static void shutdown()
    {
        delete mpOptionStoreReporter;
        mpOptionStoreReporter = nullptr;
        delete mpOptionDescriptionStore;
        mpOptionDescriptionStore = nullptr;
        delete mpOptionDescriptionReporter;
        mpOptionDescriptionReporter = nullptr;
        delete mpOptionParser;
        mpOptionParser = nullptr;
    }

    static StoreReporter* mpOptionStoreReporter;             // owned
    static DescriptionStore* mpOptionDescriptionStore;       // owned
    static DescriptionReporter* mpOptionDescriptionReporter; // owned
    static Parser* mpOptionParser;                           // owned
};

template <typename S, typename SR, typename DS, typename DR, typename P>
SR* OptionSettings<S, SR, DS, DR, P>::mpOptionStoreReporter = nullptr;
template <typename S, typename SR, typename DS, typename DR, typename P>
DS* OptionSettings<S, SR, DS, DR, P>::mpOptionDescriptionStore = nullptr;
template <typename S, typename SR, typename DS, typename DR, typename P>
DR* OptionSettings<S, SR, DS, DR, P>::mpOptionDescriptionReporter = nullptr;
template <typename S, typename SR, typename DS, typename DR, typename P>
P* OptionSettings<S, SR, DS, DR, P>::mpOptionParser = nullptr;

} // namespace Options
} // namespace Utility
