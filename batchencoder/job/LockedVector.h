#pragma once
// The lists of the job-model objects, read and emptied under the lock of the object that owns
// them. An item of another class than the list's (a document may put any registered class
// there) reads as none.
#include "base/PSPropertiesVector.h"
#include "baseclasses/CritSec.h"

inline unsigned long LockedCount(CCritSec& lock, CPSPropertiesVectorImpl& items)
{
    CAutoLock hold(lock);
    return items.Count();
}

template <class T>
T* LockedItem(CCritSec& lock, CPSPropertiesVectorImpl& items, unsigned long index)
{
    CAutoLock hold(lock);
    return dynamic_cast<T*>(items.Item(index));
}

inline void LockedRemoveAll(CCritSec& lock, CPSPropertiesVectorImpl& items)
{
    CAutoLock hold(lock);
    items.RemoveAll();
}
