/*
 * Publishes the camera library's blocks by handing one constant table to a shared registration
 * helper. Each row gives, by position, the name, description, category, block GUID, class the
 * block applies to, version, prototype factory, author GUID and manager GUID. Neighbouring columns
 * can share a type, as the three leading strings do, so swapped values may compile unnoticed. The
 * factories are only stored as addresses here; building a prototype is left to whoever calls them
 * later.
 */
#include "CameraDeclarations.h"

#include "BlockDeclaration.h"
#include "CameraBlocks.h"
#include "OXCamera.h"
#include "OXInputManager.h"
#include "PluginInfoRecord.h"

namespace {

// The four categories share the part before the slash and differ in the part after it. Rows refer
// to these constants instead of repeating the text, so renaming one moves all of its blocks
// together: changing MovementCategory moves the five orbit blocks.
constexpr const char* BasicCategory = "Cameras/Basic";
constexpr const char* EffectsCategory = "Cameras/FX";
constexpr const char* MontageCategory = "Cameras/Montage";
constexpr const char* MovementCategory = "Cameras/Movement";
// Used by two rows, Orthographic Zoom and Set Camera Target; the others take BlockDefaultVersion.
// Changing this value therefore changes the declared version of both blocks at once.
constexpr uint32_t SecondVersion = 0x00020000;
// Fills the last column for the eleven blocks that name no manager, while the five orbit blocks
// put INPUT_MANAGER_GUID there. Having no initializer, it takes whatever value OXGUID's default
// constructor gives, and that constructor must be constexpr for this line to compile.
constexpr OXGUID NoManager;

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    { "Dolly", "Keeps the projection plane at the same position while translating the camera on its Z local axis.",
      BasicCategory, OXGUID(0xB98B83BB, 0x87787878), OXCID_TARGETCAMERA, BlockDefaultVersion, CreateDollyPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Orthographic Zoom", "Emulates a zoom when the viewing mode is orthographic.", BasicCategory,
      OXGUID(0x0A125555, 0x0EEE5488), OXCID_CAMERA, SecondVersion, CreateOrthographicZoomPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Set Camera Target", "Makes a 3D Entity be the target of a camera.", BasicCategory,
      OXGUID(0x74123741, 0x4563FFFF), OXCID_TARGETCAMERA, SecondVersion, CreateSetCameraTargetPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Set Clipping Planes", "Sets the near and the far clipping plane of a camera.", BasicCategory,
      OXGUID(0x652316A2, 0x01AA09A9), OXCID_CAMERA, BlockDefaultVersion, CreateSetClippingPlanesPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Set FOV", "Sets the Field Of View of the camera", BasicCategory, OXGUID(0xAAAACCCC, 0xAAAACCCC), OXCID_CAMERA,
      BlockDefaultVersion, CreateSetFovPrototype, LumivoreAuthorGuid, NoManager },
    { "Set Projection", "Sets the Projection Type of the Camera.", BasicCategory, OXGUID(0xE444E666, 0x4EEE6EEE),
      OXCID_CAMERA, BlockDefaultVersion, CreateSetProjectionPrototype, LumivoreAuthorGuid, NoManager },
    { "Set Zoom", "Sets the Zoom (or Lens) of a perspective camera (millimeter).", BasicCategory,
      OXGUID(0x40540A0D, 0x000AAAAA), OXCID_CAMERA, BlockDefaultVersion, CreateSetZoomPrototype, LumivoreAuthorGuid,
      NoManager },
    { "Camera Color Filter", "Adds a color filter to the Camera.", EffectsCategory, OXGUID(0x00CD010B, 0x00DD010B),
      OXCID_CAMERA, BlockDefaultVersion, CreateCameraColorFilterPrototype, LumivoreAuthorGuid, NoManager },
    { "Vertigo", "Creates a 'Vertigo' effect on the Camera.", EffectsCategory, OXGUID(0xB00D010A, 0xC00D010A),
      OXCID_CAMERA, BlockDefaultVersion, CreateVertigoPrototype, LumivoreAuthorGuid, NoManager },
    { "Get Current Camera", "States the current camera in the active scene.", MontageCategory,
      OXGUID(0x368F22B1, 0x222957E4), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetCurrentCameraPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Set As Active Camera", "Tells the camera to be the active one.", MontageCategory,
      OXGUID(0x368F0AB1, 0x2D8957E4), OXCID_CAMERA, BlockDefaultVersion, CreateSetAsActiveCameraPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Camera Orbit", "Makes a Camera orbit round a 3D Entity.", MovementCategory, OXGUID(0x777D999E, 0xDEF777D8),
      OXCID_3DENTITY, BlockDefaultVersion, CreateCameraOrbitPrototype, LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Keyboard Camera Orbit", "Makes a Camera orbit round a 3D Entity using keyboard with limited angles.",
      MovementCategory, OXGUID(0x07610F4D, 0x69747B9D), OXCID_3DENTITY, BlockDefaultVersion,
      CreateKeyboardCameraOrbitPrototype, LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Mouse Camera Orbit", "Makes a Camera orbit round a 3D Entity using Mouse.", MovementCategory,
      OXGUID(0x2356342F, 0x9542674F), OXCID_3DENTITY, BlockDefaultVersion, CreateMouseCameraOrbitPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Joystick Camera Orbit", "Makes a Camera orbit round a 3D Entity using Joystick.", MovementCategory,
      OXGUID(0x400F0E6F, 0x72822162), OXCID_3DENTITY, BlockDefaultVersion, CreateJoystickCameraOrbitPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Generic Camera Orbit", "Makes a Camera orbit round a 3D Entity using input activation.", MovementCategory,
      OXGUID(0x104D0913, 0x766563DD), OXCID_3DENTITY, BlockDefaultVersion, CreateGenericCameraOrbitPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
};

} // namespace

void RegisterCamerasDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The table is passed whole with no separate row count, so adding or removing a block means
    // editing the table and leaving this call alone. The caller supplies the array that the
    // declarations are meant for.
    RegisterDeclarationRows(declarations, Declarations);
}
