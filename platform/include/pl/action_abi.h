// The automation plug-in interface: the entry's message records, the action descriptor,
// reference and control suites acquired by name through the basic suite, and the notifier.
//
// Descriptors and references are opaque host objects reached only through their suites. Every
// suite operation answers a 16-bit host status (0 success); a plug-in widens it with its sign.
#ifndef PL_ACTION_ABI_H
#define PL_ACTION_ABI_H

#include "pl/basic_suite.h"
#include "pl/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The one place that names the editor's automation caller and its handle suite.
#define kEditorCaller "PS Photoshop"
#define kHandleSuiteName "Photoshop Handle Suite for Plug-ins"
#define kHandleSuiteVersion 1

#define kSPInterfaceCaller "SP Interface"
#define kSPStartupSelector "Startup"
#define kSPShutdownSelector "Shutdown"
#define kSPAboutSelector "About"
#define kEditorDoItSelector "Do It"

#define kActionDescriptorSuiteName "df135115-c769-11d0-8079-00c04fd7ec47"
#define kActionReferenceSuiteName "df135117-c769-11d0-8079-00c04fd7ec47"
#define kActionControlSuiteName "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee"
#define kActionSuitesVersion 2

// The check word the host puts first in every message record.
#define kPlAutomationCheckWord 0x504C616D  // 'PLam'

typedef struct PlActionDescriptorOpaque* PlActionDescriptor;
typedef struct PlActionReferenceOpaque* PlActionReference;

// Dialog options of a play.
enum { kPlDialogDontDisplay = 0, kPlDialogDisplay = 1, kPlDialogSilent = 2 };

// Action parameters of a menu command; playInfo 1 asks for the plug-in's user interface.
typedef struct PlActionParameters {
  int32_t playInfo;
  int32_t recordInfo;
  PlActionDescriptor descriptor;
} PlActionParameters;

// Every message starts with this record.
typedef struct PlAutomationMessage {
  int32_t checkWord;
  void* pluginRef;
  void* globals;
  const BasicSuite* basic;
} PlAutomationMessage;

// Messages of the editor caller continue with the action parameters.
typedef struct PlAutomationDoItMessage {
  PlAutomationMessage d;
  PlActionParameters* actionParameters;
} PlAutomationDoItMessage;

// The automation entry, exported as "main".
typedef int32_t (*PlAutomationEntry)(const char* caller, const char* selector, void* message);

// Called after each event the host plays; the descriptor is the host's and may be changed
// during the call (a plug-in may put keys into it and replay it).
typedef void (*PlNotifierProc)(uint32_t event, PlActionDescriptor descriptor, int32_t dialogOption, void* data);

typedef struct ActionDescriptorSuite {
  int16_t (*Make)(PlActionDescriptor* out);
  int16_t (*Free)(PlActionDescriptor d);
  int16_t (*GetType)(PlActionDescriptor d, uint32_t key, uint32_t* type);
  int16_t (*GetKey)(PlActionDescriptor d, uint32_t index, uint32_t* key);
  int16_t (*HasKey)(PlActionDescriptor d, uint32_t key, bool* has);
  int16_t (*GetCount)(PlActionDescriptor d, uint32_t* count);
  int16_t (*PutInteger)(PlActionDescriptor d, uint32_t key, int32_t value);
  int16_t (*PutFloat)(PlActionDescriptor d, uint32_t key, double value);
  int16_t (*PutUnitFloat)(PlActionDescriptor d, uint32_t key, uint32_t unit, double value);
  int16_t (*PutString)(PlActionDescriptor d, uint32_t key, const char* cstr);
  int16_t (*PutBoolean)(PlActionDescriptor d, uint32_t key, bool value);
  int16_t (*PutObject)(PlActionDescriptor d, uint32_t key, uint32_t classId, PlActionDescriptor value);
  int16_t (*PutEnumerated)(PlActionDescriptor d, uint32_t key, uint32_t type, uint32_t value);
  int16_t (*PutReference)(PlActionDescriptor d, uint32_t key, PlActionReference value);
  int16_t (*PutClass)(PlActionDescriptor d, uint32_t key, uint32_t classId);
  int16_t (*GetInteger)(PlActionDescriptor d, uint32_t key, int32_t* value);
  int16_t (*GetFloat)(PlActionDescriptor d, uint32_t key, double* value);
  int16_t (*GetUnitFloat)(PlActionDescriptor d, uint32_t key, uint32_t* unit, double* value);
  // Copies at most maxLength - 1 bytes and a NUL.
  int16_t (*GetString)(PlActionDescriptor d, uint32_t key, char* cstr, uint32_t maxLength);
  int16_t (*GetBoolean)(PlActionDescriptor d, uint32_t key, bool* value);
  // The object's class and a new descriptor (freed by the caller).
  int16_t (*GetObject)(PlActionDescriptor d, uint32_t key, uint32_t* classId, PlActionDescriptor* value);
  int16_t (*GetEnumerated)(PlActionDescriptor d, uint32_t key, uint32_t* type, uint32_t* value);
  // A new reference (freed by the caller).
  int16_t (*GetReference)(PlActionDescriptor d, uint32_t key, PlActionReference* value);
  int16_t (*GetClass)(PlActionDescriptor d, uint32_t key, uint32_t* classId);
} ActionDescriptorSuite;

typedef struct ActionReferenceSuite {
  int16_t (*Make)(PlActionReference* out);
  int16_t (*Free)(PlActionReference r);
  int16_t (*PutClass)(PlActionReference r, uint32_t desiredClass);
  int16_t (*PutName)(PlActionReference r, uint32_t desiredClass, const char* name);
  int16_t (*PutOffset)(PlActionReference r, uint32_t desiredClass, int32_t offset);
  int16_t (*PutEnumerated)(PlActionReference r, uint32_t desiredClass, uint32_t type, uint32_t value);
  int16_t (*PutProperty)(PlActionReference r, uint32_t desiredClass, uint32_t key);
  int16_t (*GetDesiredClass)(PlActionReference r, uint32_t* desiredClass);
  int16_t (*GetOffset)(PlActionReference r, int32_t* offset);
} ActionReferenceSuite;

typedef struct ActionControlSuite {
  // *result is a new descriptor (freed by the caller) or null.
  int16_t (*Play)(PlActionDescriptor* result, uint32_t event, PlActionDescriptor descriptor, int32_t dialogOption);
  int16_t (*Get)(PlActionDescriptor* result, PlActionReference reference);
  int16_t (*StringIDToTypeID)(const char* stringId, uint32_t* typeId);
  // Copies at most maxLength - 1 bytes and a NUL; fails for an unknown identifier.
  int16_t (*TypeIDToStringID)(uint32_t typeId, char* stringId, uint32_t maxLength);
  int16_t (*AddNotify)(void* pluginRef, uint32_t eventClass, PlNotifierProc proc, void* data);
  int16_t (*RemoveNotify)(void* pluginRef, uint32_t eventClass);
} ActionControlSuite;

// The filter dialog's smart-object check reads the target layer through this smaller suite.
#define kBasicActionControlSuiteName "3eb7c480-8797-11d1-8da7-00c04fd5f7ee"
#define kBasicActionControlSuiteVersion 1

typedef struct BasicActionControlSuite {
  // *result is a new descriptor (freed by the caller) or null.
  int16_t (*Get)(PlActionDescriptor* result, PlActionReference reference);
  int16_t (*StringIDToTypeID)(const char* stringId, uint32_t* typeId);
} BasicActionControlSuite;

// The handle suite is only acquired by the palette; it makes no call through it.
typedef struct PlHandleSuite {
  int32_t reserved;
} PlHandleSuite;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PL_ACTION_ABI_H
