/*
 * Copies the members of a carrier's attribute structure into plain value types. Each function
 * starts from the type's defaults and passes the current field as the fallback, so a member that
 * cannot be read keeps its default.
 */
#include "CarrierValues.h"

MutationElements ReadMutationElements(OXBeObject& carrier, int attributeType)
{
    MutationElements values;
    const OXStructHelper members(carrier.GetAttributeParameter(attributeType));
    // The number is the member's position in the attribute's structure; a changed order there must
    // be followed here.
    values.Size = MemberValue(members, 0, values.Size);
    values.SizeSpeed = MemberValue(members, 1, values.SizeSpeed);
    values.Color = MemberValue(members, 2, values.Color);
    values.ColorSpeed = MemberValue(members, 3, values.ColorSpeed);
    return values;
}

TunnelValues ReadTunnelValues(OXBeObject& carrier, int attributeType)
{
    TunnelValues values;
    const OXStructHelper members(carrier.GetAttributeParameter(attributeType));
    values.Velocity = MemberValue(members, 0, values.Velocity);
    values.Radius = MemberValue(members, 1, values.Radius);
    values.AttractionShape = MemberValue(members, 2, values.AttractionShape);
    values.AttractionSpeed = MemberValue(members, 3, values.AttractionSpeed);
    values.AttractionDirection = MemberValue(members, 4, values.AttractionDirection);
    return values;
}

DeflectorValues ReadDeflectorValues(OXBeObject& carrier, int attributeType)
{
    DeflectorValues values;
    const OXStructHelper members(carrier.GetAttributeParameter(attributeType));
    values.Response = MemberValue(members, 0, values.Response);
    values.Friction = MemberValue(members, 1, values.Friction);
    values.Density = MemberValue(members, 2, values.Density);
    // A deflector structure without a fourth member leaves this at 0, so one function serves both
    // kinds.
    values.Smoothed = MemberValue(members, 3, values.Smoothed);
    return values;
}
