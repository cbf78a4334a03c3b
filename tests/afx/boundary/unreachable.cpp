// Must not compile: built once for each header a program file may not reach (PROBE_HEADER),
// which its include path does not hold at all.
#include PROBE_HEADER

int BoundaryUnreachable()
{
    return 0;
}
