#pragma once

#include "utility/ProgramInfo.h"

namespace Configurations {

// The program, owner and distributor records of talvo-batch.
class AppInfo {
public:
    static Utility::Configurations::ProgramInfo* getProgramInfo();
    static Utility::Configurations::OwnerInfo* getOwnerInfo();
    static Utility::Configurations::DistributorInfo* getDistributorInfo();
    // Destroys the distributor, owner and program records, in this order.
    static void shutdown();
};

} // namespace Configurations
