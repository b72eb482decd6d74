// Keeps the core library non-empty while its subsystems are being added.
namespace Talvo { int coreAnchor = 0; }
