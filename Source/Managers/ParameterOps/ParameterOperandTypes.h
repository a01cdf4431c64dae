/*
 * Gives each parameter type a short constant that a binding row can use for its result and operand
 * types. The constants do no work themselves: a function is bound to a signature made of these
 * GUIDs, and its body then reads the operand bytes through the readers of OperandAccess.h. A type
 * named in a signature therefore has to agree with the reader the function uses.
 */
#pragma once
// The parameter types the operation functions are bound to, by GUID. The
// class types carry the GUIDs their classes register with the class table;
// compositions store parameters by them, so they never change.
#include "OXBuiltinParameterTypes.h"

namespace OpType {

// Fills the place of an operand the bound function does not read, so a function of one operand
// still has a full signature.
constexpr OXGUID None = OXTYPE_NONE;
constexpr OXGUID Float = OXTYPE_FLOAT;
constexpr OXGUID Percentage = OXTYPE_PERCENTAGE;
constexpr OXGUID Angle = OXTYPE_ANGLE;
constexpr OXGUID Integer = OXTYPE_INT;
constexpr OXGUID Time = OXTYPE_TIME;
// Results of this type are written as a 32-bit 0 or 1, while the logic operations test only the
// low byte: 256 reads as false.
constexpr OXGUID Boolean = OXTYPE_BOOL;
constexpr OXGUID String = OXTYPE_STRING;
constexpr OXGUID Vector = OXTYPE_VECTOR;
constexpr OXGUID Quaternion = OXTYPE_QUATERNION;
constexpr OXGUID EulerAngles = OXTYPE_EULERANGLES;
constexpr OXGUID Rectangle = OXTYPE_RECT;
constexpr OXGUID Vector2D = OXTYPE_2DVECTOR;
constexpr OXGUID Matrix = OXTYPE_MATRIX;
constexpr OXGUID Color = OXTYPE_COLOR;
constexpr OXGUID Box = OXTYPE_BOX;
constexpr OXGUID Collection = OXTYPE_COLLECTION;
constexpr OXGUID Message = OXTYPE_MESSAGE;
constexpr OXGUID Attribute = OXTYPE_ATTRIBUTE;
constexpr OXGUID Curve2D = OXTYPE_2DCURVE;
constexpr OXGUID Script = OXTYPE_SCRIPT;
constexpr OXGUID RegisteredClass = OXTYPE_CLASSID;

// From here on the types name objects. Such a parameter holds an object id, not a pointer;
// ReadObject looks the object up in the context and gives null when it is not of the wanted class.
constexpr OXGUID BasicObject = OXTYPE_OBJECT;
constexpr OXGUID BehavioralObject = OXTYPE_BEOBJECT;
constexpr OXGUID Group = OXTYPE_GROUP;
constexpr OXGUID Level(0x10584787, 0x76932F77);
constexpr OXGUID Scene(0x25AE6BD7, 0x7C8F73A2);
constexpr OXGUID ObjectAnimation(0x43476550, 0x11E52C0E);
constexpr OXGUID Animation(0x5BFA474D, 0x19E60236);
constexpr OXGUID Place(0x249530ED, 0x4C0865F3);
constexpr OXGUID WaveSound(0x4BF74E5E, 0x45F409EF);
constexpr OXGUID Entity2D(0x181671E3, 0x1BDC1503);
constexpr OXGUID Sprite(0x577E2EA8, 0x5B901969);
constexpr OXGUID SpriteText(0x5C2E69E3, 0xFE156F09);
constexpr OXGUID Material(0x55AB12CD, 0x22AE6A8B);
constexpr OXGUID Texture(0x155B2870, 0x183679F8);
constexpr OXGUID Mesh(0x24535345, 0x65D15229);
constexpr OXGUID Entity3D(0x5B8A05D5, 0x31EA28D4);
constexpr OXGUID Camera(0x3CF24D6F, 0x216204F9);
constexpr OXGUID TargetCamera(0x11D87565, 0x5D0B7989);
constexpr OXGUID CurvePoint(0x5CC5194F, 0x72342879);
constexpr OXGUID Sprite3D(0x23C8061B, 0x70033A27);
constexpr OXGUID Light(0x4B6D412F, 0x5D1E1416);
constexpr OXGUID TargetLight(0x4E5F22FC, 0x194709D4);
constexpr OXGUID Character(0x35985C64, 0x51AF1372);
constexpr OXGUID BodyPart(0x4BA1010E, 0x7ABD6D02);
constexpr OXGUID Curve(0x1072130B, 0x1F9572BA);
constexpr OXGUID RenderObject(0x65706358, 0x63627B50);
constexpr OXGUID Array(0x024D52F1, 0x678223B2);

} // namespace OpType
