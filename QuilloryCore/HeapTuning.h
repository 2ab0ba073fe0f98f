#pragma once

// How the process's allocator keeps and takes its memory. Called once at start-up, before any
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

// The main thread's heap grows from here on in large steps backed by huge pages. Building the
// window and the model of a large notes folder writes about 3,000 fresh 4 KiB pages of heap,
// and every first write to one is a page fault: on a virtual machine ten microseconds or more
// each, a third of building the model of 10,000 notes. In 2 MiB pages they are a handful.
// Memory is taken as before, when first written, rounded up to 2 MiB.
void growHeapInHugePages();

} // namespace HeapTuning
