#include "toolkit_start.h"

#include <vector>

namespace
{

// Filled while the program loads and read on its main thread alone: no lock.
std::vector<SToolkitStartWork>& Works()
{
    static std::vector<SToolkitStartWork> works;
    return works;
}

} // namespace

void AddToolkitStartWork(SToolkitStartWork work)
{
    Works().push_back(work);
}

void BeginToolkitStartWork()
{
    for (const SToolkitStartWork& work : Works())
        work.Begin();
}

void EndToolkitStartWork()
{
    for (const SToolkitStartWork& work : Works())
        work.End();
}
