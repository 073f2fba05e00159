// The C++ runtime's type_info classes' vtables, linked into the web game in place
// of the runtime's. The game builds without RTTI, but the prebuilt C++ library
// keeps type_info objects for its shared_ptr control blocks, and their vtables
// would bring the runtime's class-hierarchy search (dynamic_cast and exception
// matching), about 3 KB that nothing here calls. Only that search reads these
// tables; should anything link it again, the link fails on these names twice.
extern const void* const swClassTypeInfoVtable[3] __asm__("_ZTVN10__cxxabiv117__class_type_infoE");
extern const void* const swSiClassTypeInfoVtable[3] __asm__("_ZTVN10__cxxabiv120__si_class_type_infoE");
extern const void* const swVmiClassTypeInfoVtable[3] __asm__("_ZTVN10__cxxabiv121__vmi_class_type_infoE");
const void* const swClassTypeInfoVtable[3] = {};
const void* const swSiClassTypeInfoVtable[3] = {};
const void* const swVmiClassTypeInfoVtable[3] = {};
