// One command's writes as one change of the registry.
#include "app/app_state.h"
#include "registry/host_registry.h"
#include "store/softkey_store.h"

// On the device every registry write is durable by itself. The host keeps the
// registry in one file that other processes read and write too, so the writes
// of one command reach it together, in one save, when the command ends.
void BeginStoreChange() { host::registry::BeginChange(); }

BOOL EndStoreChange() {
  const LONG result = host::registry::EndChange();
  if (result == ERROR_SUCCESS) return TRUE;
  appState.lastRegResult = result;
  return FALSE;
}
