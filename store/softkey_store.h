// The softkey settings store: which home screen is active, and reading, writing
// and resetting its softkeys in the device registry. Shows nothing; failures
// come back as results, the last registry result stays in appState.lastRegResult.
#pragma once

#include "store/home_screen.h"

// Detection, once at start-up: sets isManila3D, isManila2D and homeKeyPath.
void DetectHomeScreen();
BOOL ManilaKeyExists(BOOL threeD);
BOOL IsTouchFloEnabled(BOOL threeD);

// Reads; an absent key or value reads as the empty string.
CString ReadStringValue(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, BOOL strip);
CString ReadManilaLabel(SoftkeyId softkey);
CString ReadManilaTarget(SoftkeyId softkey);
CString ReadSoftkeyLabel(SoftkeyId softkey);
CString ReadSoftkeyTarget(SoftkeyId softkey);
void LoadCurrentSoftkeys();

// Writes store the text unchanged, as REG_EXPAND_SZ when appState.valueType
// holds it and as REG_SZ otherwise; appState.valueType is left as it is.
BOOL WriteStringValue(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, CString text);
BOOL WriteManilaLabel(SoftkeyId softkey, CString text);
BOOL WriteManilaTarget(SoftkeyId softkey, CString text);
BOOL WriteSoftkeyLabel(SoftkeyId softkey, CString text);
BOOL WriteSoftkeyTarget(SoftkeyId softkey, CString text);

// The writes made between the two reach the registry as one change: another
// program sees all of them or none. Each write still reports its own result.
// EndStoreChange is FALSE when the change as a whole could not be saved; then
// none of its writes is stored and lastRegResult holds the failure.
void BeginStoreChange();
BOOL EndStoreChange();
// Ends the change storing none of its writes: the registry stays as it was.
void DiscardStoreChange();

// The reads made between the two see one version of the registry, as it was
// at the first of them: a change another program stores meanwhile shows in
// all of them or in none.
void BeginStoreRead();
void EndStoreRead();
// The same for a scope: the reading ends however the scope is left.
struct StoreReading {
  StoreReading() { BeginStoreRead(); }
  ~StoreReading() { EndStoreRead(); }
  StoreReading(const StoreReading&) = delete;
  StoreReading& operator=(const StoreReading&) = delete;
};

// Back to the home screen's defaults.
BOOL ResetSoftkeys();
BOOL ResetManilaSoftkeys();
