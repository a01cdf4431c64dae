#pragma once
// The pending contact transitions of the continuous-contact blocks, made and
// deleted with the world. It knows the attribute type that names the contact
// groups ("Continuous Contact ID", -1 without one); no block feeds it yet.
class PhysicsContactTracker
{
public:
    explicit PhysicsContactTracker(int contactAttribute) : m_ContactAttribute(contactAttribute) {}

    int GetContactAttribute() const { return m_ContactAttribute; }
    // Delivers the transitions pending at the world's time.
    void Process(double) {}

private:
    int m_ContactAttribute;
};
