/*
 * Builds an eFailed end from an exception's byte text; null becomes empty.
 */
#include "TaskEnd.h"

#include "PathString.h"

namespace File {

TEnd TEnd::Failed(const char* what)
{
    return {EEndReason::eFailed, 0, Qel::Ng::PathFromBytes(what ? what : "")};
}

}  // namespace File
