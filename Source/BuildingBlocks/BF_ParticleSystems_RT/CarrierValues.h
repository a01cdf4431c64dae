#pragma once
// The carriers of an interactor or deflector attribute and the values they
// hold. Values are read afresh at every call; a missing or shorter value
// leaves the fallback, and structure members are read one by one.
#include "BlockAccess.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXContext.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"

template <class T>
T AttributeValue(OXBeObject& carrier, int attributeType, T fallback)
{
    ReadParameterValue(carrier.GetAttributeParameter(attributeType), &fallback, static_cast<int>(sizeof(T)));
    return fallback;
}

template <class T>
T MemberValue(const OXStructHelper& members, int member, T fallback)
{
    ReadParameterValue(members.GetMember(member), &fallback, static_cast<int>(sizeof(T)));
    return fallback;
}

// "Mutation Elements".
struct MutationElements
{
    float Size = 0;
    float SizeSpeed = 0;
    NuColor Color;
    float ColorSpeed = 0;
};

// "Tunnel Values".
struct TunnelValues
{
    float Velocity = 0;
    float Radius = 0;
    float AttractionShape = 0;
    float AttractionSpeed = 0;
    float AttractionDirection = 0;
};

// Either "Deflectors" structure; the smoothed normal only the object
// deflector's has.
struct DeflectorValues
{
    float Response = 0;
    float Friction = 0;
    float Density = 0;
    int Smoothed = 0;
};

MutationElements ReadMutationElements(OXBeObject& carrier, int attributeType);
TunnelValues ReadTunnelValues(OXBeObject& carrier, int attributeType);
DeflectorValues ReadDeflectorValues(OXBeObject& carrier, int attributeType);

// The carrier's world z axis at length 1.
inline NuVector WorldDirection(OX3dEntity& carrier)
{
    NuVector direction(0, 0, 1);
    carrier.GetOrientation(&direction, nullptr);
    return direction;
}

// The objects that carry an attribute in the current scene, in list order,
// as the class the walk needs; others are passed over.
template <class Carrier>
class CarrierRange
{
public:
    CarrierRange(OXContext* context, int attributeType)
    {
        OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
        if (!attributes)
            return;
        const XObjectPointerArray& list = attributes->GetAttributeListPtr(attributeType);
        m_Begin = list.Begin();
        m_End = list.End();
    }

    class Iterator
    {
    public:
        Iterator(OXObject* const* at, OXObject* const* end) : m_At(at), m_End(end) { Settle(); }
        Carrier* operator*() const { return Cast(*m_At); }
        Iterator& operator++()
        {
            ++m_At;
            Settle();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        static Carrier* Cast(OXObject* object);
        void Settle()
        {
            while (m_At != m_End && !Cast(*m_At))
                ++m_At;
        }
        OXObject* const* m_At;
        OXObject* const* m_End;
    };

    Iterator begin() const { return Iterator(m_Begin, m_End); }
    Iterator end() const { return Iterator(m_End, m_End); }

private:
    OXObject* const* m_Begin = nullptr;
    OXObject* const* m_End = nullptr;
};

template <>
inline OXBeObject* CarrierRange<OXBeObject>::Iterator::Cast(OXObject* object)
{
    return OXBeObject::Cast(object);
}

template <>
inline OX3dEntity* CarrierRange<OX3dEntity>::Iterator::Cast(OXObject* object)
{
    return OX3dEntity::Cast(object);
}

inline CarrierRange<OXBeObject> Carriers(OXContext* context, int attributeType) { return { context, attributeType }; }
inline CarrierRange<OX3dEntity> CarrierEntities(OXContext* context, int attributeType)
{
    return { context, attributeType };
}
