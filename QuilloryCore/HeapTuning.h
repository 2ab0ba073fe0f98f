#pragma once

// How the process's allocator keeps memory it has freed. Called once at start-up, before any
// thread is started, by the application and the benchmarks (which must measure what it does).
namespace HeapTuning {

// glibc hands the free top of its heap back to the system as soon as it exceeds a small
// threshold (128 KiB), which it raises only after a very large block was freed. After a large
// note arrived in its editor slice by slice no such block had been freed, and every keystroke's
// layout memory went back to the system and was taken again: a TLB flush on every core each
// time, 5-20 ms a keystroke on a virtual machine against about 2 ms. Keeping up to 64 MiB of
// freed heap, and blocks up to 32 MiB in the heap, makes that cost the same whatever was freed
// before.
void keepFreedMemory();

} // namespace HeapTuning
