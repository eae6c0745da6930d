// Binds the monitor to the entries of the linked hardware-access library.
#include "vigilo/hardware_link.h"

#include "zyrsystem/zyrsystem.h"

namespace vigilo {

ZyrLink ZyrLink::Library()
{
    return {&::ZyrSystemADCs, &::ZyrTransaction};
}

}  // namespace vigilo
