#pragma once
// Computes one output parameter from two inputs with the function the
// operation registry holds for its operation type and the three types. It
// runs when its output is read with update; nothing is cached.
#include "OXObject.h"
#include "OXParameterOperationRegistry.h"

class OXParameterIn;
class OXParameterOut;
class OXBehavior;

class OXParameterOperation : public OXObject
{
public:
    explicit OXParameterOperation(OXContext* context, const char* name = nullptr);
    ~OXParameterOperation() override;

    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override {}
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // The name is not used.
    OXERROR Reconstruct(const char* name, OXGUID operation, OXGUID resultType, OXGUID firstOperandType,
                        OXGUID secondOperandType);
    // Rebinds the inputs and the output and looks the function up again.
    void Update();
    OXERROR DoOperation();

    OXGUID GetOperationGuid() const { return m_OperationGuid; }
    OXOperationFunction GetOperationFunction() const { return m_Function; }
    int IsSwapped() const { return m_Swapped; }
    OXParameterIn* GetFirstOperand() const { return m_FirstOperand; }
    OXParameterIn* GetSecondOperand() const { return m_SecondOperand; }
    OXParameterOut* GetResult() const { return m_Result; }
    OXBehavior* GetOwnerBehavior() const { return m_Owner; }
    void SetOwnerBehavior(OXBehavior* owner) { m_Owner = owner; }
    // An input or output of the operation being deleted leaves its slot.
    void ForgetInput(OXParameterIn* input);
    void ForgetResult(OXParameterOut* result);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameterOperation* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OXERROR RunFunction();
    static bool HasSourceUnlessNone(OXParameterIn* input);
    void CallFunction();

    OXParameterIn* m_FirstOperand = nullptr;
    OXParameterIn* m_SecondOperand = nullptr;
    OXParameterOut* m_Result = nullptr;
    OXBehavior* m_Owner = nullptr;
    OXGUID m_OperationGuid;
    OXOperationFunction m_Function = nullptr;
    int m_Swapped = 0;
    // Set while the operation evaluates: a file can wire an operation's
    // input, through other operations, to its own output.
    int m_Evaluating = 0;
};
