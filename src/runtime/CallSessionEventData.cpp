/*
 * A null record passes; a leftover extension pointer raises kExtendedDataLeak once the record is
 * freed.
 */
#include "runtime/CallSessionEventData.h"

#include <stdexcept>

namespace zelmora {

void CallSessionEventData::ReleaseEvent(std::unique_ptr<CallSessionEventData> record)
{
    if (record && record->m_pExtenedData != nullptr)
        throw std::runtime_error(kExtendedDataLeak);
}

} // namespace zelmora
