// Padding code for the placement check: SORTBENCH_PAD_BYTES bytes of text that the linker puts
// in front of the sorting code. Never called.
#define SORTBENCH_STRING(x) #x
#define SORTBENCH_EXPAND(x) SORTBENCH_STRING(x)
asm(".text\n"
    ".globl sortbench_placement_pad\n"
    "sortbench_placement_pad:\n"
    ".skip " SORTBENCH_EXPAND(SORTBENCH_PAD_BYTES) ", 0x90\n");
