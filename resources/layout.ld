/* SPDX-License-Identifier: MIT */
/* The files compiled into the program (its icons, its English texts), which a start does not
   read before its first paint, in a section of their own after the other constants: beside the
   unwinding tables, also unread at a start, they leave whole 64 kB windows of the file unmapped
   rather than share them with the constants a start reads. */
SECTIONS {
  .rodata.resources : { *(.rodata._ZL16qt_resource_data) }
} INSERT AFTER .rodata;
/* The code a start runs lies at the head of the code (resources/startup.order); the start calls
   the libraries through the procedure linkage table and runs the constructors from .init, both
   of which lld places after the code, in a window of their own: they go before it instead. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) *(.iplt) }
} INSERT BEFORE .text;
