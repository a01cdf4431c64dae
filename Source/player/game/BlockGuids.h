/*
 * Names block declarations as constants that script-building code hands to GraphBuilder::Block, as
 * Say does for a console line. Each value is a pair of 32-bit numbers and has to match the
 * declaration exactly, since the pair, not the name, identifies the block. The constants are
 * inline, so many sources can include the header and still share one definition. They stand in
 * alphabetical order of their names.
 */
#pragma once
// The building blocks the base game's scripts are made of, by the
// declaration GUIDs compositions store.
#include "OXGUID.h"

namespace game {

inline constexpr OXGUID ActivateScriptGuid(0x4C7E7BC3, 0x0B693155);
inline constexpr OXGUID AddRowGuid(0x1C7E5DC6, 0x3F6423C2);
inline constexpr OXGUID BinarySwitchGuid(0xEB506901, 0x984AFCCC);
inline constexpr OXGUID CameraColorFilterGuid(0x00CD010B, 0x00DD010B);
inline constexpr OXGUID ChangeScreenModeGuid(0x38B84D97, 0x13932F28);
inline constexpr OXGUID ColumnOperationGuid(0x32351C65, 0x4F6916BE);
inline constexpr OXGUID ColumnTransformGuid(0x4F8F0DFE, 0x7C517321);
inline constexpr OXGUID CreateFontGuid(0x7D644088, 0x40DD0349);
inline constexpr OXGUID CreateStringGuid(0x4BCD2F9D, 0x382652E2);
// Burst uses it as a timer: the particles' first output starts it, and its own output switches
// them off.
inline constexpr OXGUID DelayerGuid(0x15D472A5, 0x3BEA409F);
inline constexpr OXGUID ExitToSystemGuid(0x5BC50AF4, 0x41E92536);
inline constexpr OXGUID ExtraGuid(0x36106BD9, 0x51813906);
// Row goes to input 0 and column to input 1. The sounds link both outputs, found and not found, so
// that a missing cell does not break their frame loop.
inline constexpr OXGUID GetCellGuid(0x33B99F51, 0x07D95C45);
inline constexpr OXGUID GetDeltaTimeGuid(0x47DC3232, 0x64BF203A);
inline constexpr OXGUID HideGuid(0x31D97D82, 0x78D54D98);
// Serves the sounds as a memory: the output keeps the value of the last run until the block runs
// again, so comparisons must come before it.
inline constexpr OXGUID IdentityGuid(0x15151652, 0xAEEFFFD5);
inline constexpr OXGUID InsertColumnGuid(0x05CB7802, 0x04A64A58);
inline constexpr OXGUID IteratorGuid(0x198F0AF9, 0x0268249F);
inline constexpr OXGUID IteratorIfGuid(0x6BEC4BE6, 0x12D64C7C);
inline constexpr OXGUID KeyWaiterGuid(0x016D010B, 0x017D010B);
inline constexpr OXGUID ListDriverGuid(0x62D00456, 0x30EB4245);
inline constexpr OXGUID ListScreenModesGuid(0x4E7A0194, 0x040328FD);
inline constexpr OXGUID LoadDatabaseGuid(0x05441494, 0x38AC7789);
inline constexpr OXGUID LookAtGuid(0x26843971, 0x86249317);
inline constexpr OXGUID MoveToGuid(0x010D010B, 0x011D010B);
inline constexpr OXGUID OpGuid(0x2D5D6D01, 0x6A353EB0);
// Input 0 takes the text of the line.
inline constexpr OXGUID OutputToConsoleGuid(0x18655B3F, 0x68291DC3);
inline constexpr OXGUID PhysicalizeGuid(0x7522370E, 0x37EC15EC);
inline constexpr OXGUID PhysicsImpulseGuid(0x0C7E39BB, 0x16DB20D5);
inline constexpr OXGUID PointParticleSystemGuid(0x506B40F7, 0x30852E46);
inline constexpr OXGUID ProximityGuid(0x5321CACB, 0xDCDC5213);
inline constexpr OXGUID PushButtonGuid(0x761B7E64, 0x2B4C6911);
inline constexpr OXGUID ReadRegistryGuid(0x460044B5, 0x6E927B66);
inline constexpr OXGUID RegisterArrayGuid(0x348773DC, 0x19AE6322);
inline constexpr OXGUID RemoveColumnGuid(0x3F377888, 0x128A7767);
inline constexpr OXGUID RemoveRowGuid(0x1FA57136, 0x14310857);
inline constexpr OXGUID RemoveRowIfGuid(0x57865622, 0x662D2FEE);
inline constexpr OXGUID ReplacePathGuid(0x524A6BCB, 0x66F67774);
inline constexpr OXGUID SaveDatabaseGuid(0x5D303E9D, 0x552C0AF2);
inline constexpr OXGUID SendMessageGuid(0xA20E8D5B, 0xDF002150);
inline constexpr OXGUID SetActiveCameraGuid(0x368F0AB1, 0x2D8957E4);
inline constexpr OXGUID SetAmbientLightColorGuid(0x136B3F22, 0x0DC12786);
inline constexpr OXGUID SetBackgroundColorGuid(0xF5FAAAAA, 0xFDD5BD00);
inline constexpr OXGUID SetCellGuid(0x30ED1C6D, 0x4A3B7067);
inline constexpr OXGUID SetDatabasePropertiesGuid(0x1436624F, 0x34E1290A);
inline constexpr OXGUID SetFogGuid(0x151AAAAA, 0xFFD5BDBC);
inline constexpr OXGUID SetLightColorGuid(0x32115590, 0x78951230);
inline constexpr OXGUID SetLightRangeGuid(0x22252552, 0x00200020);
inline constexpr OXGUID SetPhysicsHingeGuid(0x41CD3653, 0x0DE60C1D);
inline constexpr OXGUID SetPositionGuid(0xE456E78A, 0x456789AA);
inline constexpr OXGUID ShowGuid(0xA85A213A, 0xEF78D52A);
inline constexpr OXGUID SimpleShadowGuid(0x79B95ED0, 0x3E4A01F5);
inline constexpr OXGUID SkyAroundGuid(0xED453298, 0x01AE789F);
inline constexpr OXGUID SortRowsGuid(0x6F623E68, 0x62BB5A98);
inline constexpr OXGUID SpeedOMeterGuid(0x51BD5521, 0x672C67BF);
inline constexpr OXGUID SwitchOnKeyGuid(0x1F49612E, 0x6CD63DE0);
inline constexpr OXGUID SwitchOnMessageGuid(0x1BB23F1D, 0x17FF14B9);
inline constexpr OXGUID TestCellGuid(0x4E6C6DA8, 0x636904FC);
// Input 0 takes the comparison, 1 and 2 the values. For values other than floats both must be
// retyped first, as Compare does.
inline constexpr OXGUID TestGuid(0x17D66D26, 0x726B7DEC);
inline constexpr OXGUID Text2dGuid(0x055B29FE, 0x662D5CA0);
// The sounds hold the rumble's volume between 0 and 1 with it: a step of 0.1 times 5 stays 0.5, a
// step of 0.3 gives 1.5 and is cut to 1.
inline constexpr OXGUID ThresholdGuid(0x655E6AF4, 0x08C0596F);
inline constexpr OXGUID TimeSettingsGuid(0x060A0F8C, 0x09203B5F);
inline constexpr OXGUID ValueCountGuid(0x534377DE, 0x75FD478A);
inline constexpr OXGUID VolumeControlGuid(0x33613F21, 0x776B185B);
inline constexpr OXGUID WaitForAllGuid(0xC044A999, 0xFDFEFAF7);
// Needs a wave sound as its target; input 2 decides whether it loops, 1 for the rumble and 0 for
// the other sounds.
inline constexpr OXGUID WavePlayerGuid(0x5BDE0E45, 0x2E2107D5);

} // namespace game
