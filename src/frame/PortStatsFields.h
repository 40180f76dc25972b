#pragma once
// The entries of the port-statistics notifications and the result properties they fill, each field
// written once. From one row follow the field of the messaging layer's record, its reading off the wire,
// the result property (id constant, accessors, tags, definition) and the observer's copy of the field into
// the result. Here in the frame because the messaging layer and the results may not include each other.
//
// A row: X(ctx, Name, field, Constant, Type, id, displayName, source)
//   Name         the entry's wire member, and the result property of the same name;
//   field        the record's member;
//   Constant, id the result property's id constant and id;
//   Type         the wire member's type, which is the property's too;
//   displayName  the property's display name (every default is "0");
//   source       what the result property is set from: Entry, the entry's field; Own, the observer's own
//                value (the local time, the count lists); Key, the id the observer finds the result by,
//                set when it makes one.
// `ctx` is passed through to X. Rows are in wire order, which is also the result class's property order.
#include <cstdint>
#include <string>

// "Dut_1.PortStatsNotify" ResultList entries and ExternalDevicePortResults.
#define EDC_PORT_STATS_FIELDS(X, ctx)                                                                        \
  X(ctx, Timestamp, timestamp, PROP_TIMESTAMP, std::string, 0x3101B003, "Timestamp", Own)                    \
  X(ctx, TotalTxCount, totalTxCount, PROP_TOTAL_TX_COUNT, int64_t, 0x3101B004, "Total Tx Count (pkts)",      \
    Entry)                                                                                                   \
  X(ctx, TotalRxCount, totalRxCount, PROP_TOTAL_RX_COUNT, int64_t, 0x3101B005, "Total Rx Count (pkts)",      \
    Entry)                                                                                                   \
  X(ctx, TotalTxRate, totalTxRate, PROP_TOTAL_TX_RATE, int64_t, 0x3101B006, "Total Tx Count (bytes)", Entry) \
  X(ctx, TotalRxRate, totalRxRate, PROP_TOTAL_RX_RATE, int64_t, 0x3101B007, "Total Rx Count (bytes)", Entry)

// "Dut_1.PortStatsVmwareNotify" VmwareResultList entries and ExternalDeviceVmwareResults.
#define EDC_VMWARE_FIELDS(X, ctx)                                                                         \
  X(ctx, AggregateNetworkPerformance, aggregateNetworkPerformance, PROP_AGGREGATE_NETWORK_PERFORMANCE,    \
    uint64_t, 0x31039003, "Aggregate Network Performance (kB/s)", Entry)                                  \
  X(ctx, TotalCpuTimeReadyState, totalCpuTimeReadyState, PROP_TOTAL_CPU_TIME_READY_STATE, uint64_t,       \
    0x31039004, "CPU Time in Ready State (msec)", Entry)                                                  \
  X(ctx, TotalCpuTimeWaitingForSwapIn, totalCpuTimeWaitingForSwapIn,                                      \
    PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN, uint64_t, 0x31039005, "CPU Time waiting for Swap-In (msec)", \
    Entry)                                                                                                \
  X(ctx, AvgCpuPercentageUsage, avgCpuPercentageUsage, PROP_AVG_CPU_PERCENTAGE_USAGE, double, 0x31039006, \
    "CPU Percent Usage", Entry)                                                                           \
  X(ctx, AvgCpuMhzUsage, avgCpuMhzUsage, PROP_AVG_CPU_MHZ_USAGE, uint64_t, 0x31039007, "CPU MHz Usage",   \
    Entry)                                                                                                \
  X(ctx, MemoryActivelyUsed, memoryActivelyUsed, PROP_MEMORY_ACTIVELY_USED, uint64_t, 0x31039008,         \
    "Memory Actively Used", Entry)                                                                        \
  X(ctx, MemoryPercentUsage, memoryPercentUsage, PROP_MEMORY_PERCENT_USAGE, double, 0x31039009,           \
    "Memory Percent Usage", Entry)                                                                        \
  X(ctx, AvgRxRate, avgRxRate, PROP_AVG_RX_RATE, uint64_t, 0x3103900A, "Receive Rate (kB/s)", Entry)      \
  X(ctx, AvgTxRate, avgTxRate, PROP_AVG_TX_RATE, uint64_t, 0x3103900B, "Transmit Rate (kB/s)", Entry)     \
  X(ctx, CpuCount, cpuCount, PROP_CPU_COUNT, uint16_t, 0x3103900C, "Number of CPUs", Own)                 \
  X(ctx, NicCount, nicCount, PROP_NIC_COUNT, uint16_t, 0x3103900D, "Number of NICs", Own)                 \
  X(ctx, Timestamp, timestamp, PROP_TIMESTAMP, std::string, 0x3103900E, "Timestamp", Entry)

// CpuResultList entries and ExternalDeviceVmwareCpuResults.
#define EDC_VMWARE_CPU_FIELDS(X, ctx)                                                                        \
  X(ctx, CpuId, cpuId, PROP_CPU_ID, uint64_t, 0x3103A003, "CPU", Key)                                        \
  X(ctx, TotalCpuTimeReadyState, totalCpuTimeReadyState, PROP_TOTAL_CPU_TIME_READY_STATE, uint64_t,          \
    0x3103A004, "CPU Time in Ready State (msec)", Entry)                                                     \
  X(ctx, TotalCpuTimeWaitState, totalCpuTimeWaitState, PROP_TOTAL_CPU_TIME_WAIT_STATE, uint64_t, 0x3103A005, \
    "CPU Time in Wait State (msec)", Entry)                                                                  \
  X(ctx, TotalCpuTimeSystemProcesses, totalCpuTimeSystemProcesses, PROP_TOTAL_CPU_TIME_SYSTEM_PROCESSES,     \
    uint64_t, 0x3103A006, "CPU Time on System Processes (msec)", Entry)                                      \
  X(ctx, TotalCpuTimeWaitingForSwapIn, totalCpuTimeWaitingForSwapIn,                                         \
    PROP_TOTAL_CPU_TIME_WAITING_FOR_SWAP_IN, uint64_t, 0x3103A007, "CPU Time waiting for Swap-In (msec)",    \
    Entry)                                                                                                   \
  X(ctx, AvgCpuMhzUsage, avgCpuMhzUsage, PROP_AVG_CPU_MHZ_USAGE, uint64_t, 0x3103A008, "CPU MHz Usage",      \
    Entry)                                                                                                   \
  X(ctx, TotalUsedCpuTime, totalUsedCpuTime, PROP_TOTAL_USED_CPU_TIME, uint64_t, 0x3103A009,                 \
    "Used CPU Time (msec)", Entry)

// NicResultList entries and ExternalDeviceVmwareNicResults.
#define EDC_VMWARE_NIC_FIELDS(X, ctx)                                                                        \
  X(ctx, NicId, nicId, PROP_NIC_ID, uint64_t, 0x3103B003, "NIC", Key)                                        \
  X(ctx, TotalRxPackets, totalRxPackets, PROP_TOTAL_RX_PACKETS, uint64_t, 0x3103B004, "Received Packets",    \
    Entry)                                                                                                   \
  X(ctx, TotalTxPackets, totalTxPackets, PROP_TOTAL_TX_PACKETS, uint64_t, 0x3103B005, "Transmitted Packets", \
    Entry)                                                                                                   \
  X(ctx, AvgRxRate, avgRxRate, PROP_AVG_RX_RATE, uint64_t, 0x3103B006, "Receive Rate (kB/s)", Entry)         \
  X(ctx, AvgTxRate, avgTxRate, PROP_AVG_TX_RATE, uint64_t, 0x3103B007, "Transmit Rate (kB/s)", Entry)

// In a record struct: a member per row, value-initialised, and
//   ForEachWireMember(visit): visit(wire name, field) for every row, in wire order;
//   ForEachResultValue(visit): visit(property id, field) for every row whose source is Entry.
#define EDC_RECORD_FIELDS(FIELDS)                \
  FIELDS(EDC_RECORD_FIELD_, _)                   \
  template <typename Visit>                      \
  void ForEachWireMember(Visit&& visit) {        \
    FIELDS(EDC_RECORD_WIRE_MEMBER_, visit)       \
  }                                              \
  template <typename Visit>                      \
  void ForEachResultValue(Visit&& visit) const { \
    FIELDS(EDC_RECORD_RESULT_VALUE_, visit)      \
  }

#define EDC_RECORD_FIELD_(ctx, Name, field, Constant, Type, id, displayName, source) Type field{};
// The names outlive the visit, so that a reader looks members up without making a string each time.
#define EDC_RECORD_WIRE_MEMBER_(visit, Name, field, Constant, Type, id, displayName, source) \
  {                                                                                          \
    static const std::string kName(#Name);                                                   \
    visit(kName, field);                                                                     \
  }
#define EDC_RECORD_RESULT_VALUE_(visit, Name, field, Constant, Type, id, displayName, source) \
  EDC_RECORD_RESULT_VALUE_##source##_(visit, id, field)
#define EDC_RECORD_RESULT_VALUE_Entry_(visit, id, field) visit(id, field);
#define EDC_RECORD_RESULT_VALUE_Own_(visit, id, field)
#define EDC_RECORD_RESULT_VALUE_Key_(visit, id, field)

// In a result class's property table (frame/PropertyTable.h): a VALUE row per row, with result tags and the
// result attributes; a Key keeps its value over a clear of the results. VALUE(Name, Constant, Type, id,
// tags, enumeration, attributes) as there. The tags and attributes are named for the class's .cpp, which
// includes results/ResultPropertyTags.h.
#define EDC_RESULT_PROPERTIES_OF(FIELDS, VALUE) FIELDS(EDC_RESULT_PROPERTY_, VALUE)

#define EDC_RESULT_PROPERTY_(VALUE, Name, field, Constant, Type, id, displayName, source) \
  VALUE(Name, Constant, Type, id, Result(displayName, "0"), {}, EDC_RESULT_ATTRIBUTES_##source##_)
#define EDC_RESULT_ATTRIBUTES_Entry_ kResultPropertyAttributes
#define EDC_RESULT_ATTRIBUTES_Own_ kResultPropertyAttributes
#define EDC_RESULT_ATTRIBUTES_Key_ kResultIdPropertyAttributes
