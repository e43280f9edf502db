/* The interface headers must compile as C: plug-ins may be written in it. */
#include "pl/filter_abi.h"

size_t AbiSizeOfColorServicesInfoInC(void) { return sizeof(ColorServicesInfo); }
size_t AbiSizeOfBigDocumentInC(void) { return sizeof(BigDocumentStruct); }
uint32_t AbiFourCCInC(void) { return PL_FOURCC('d', 'R', 'e', 's'); }
