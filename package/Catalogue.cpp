/*
 * Builds the message boxes of the installer and uninstaller catalogues. Each number picks a
 * caption, a text assembled from code-page-1252 pieces, a button set, an icon and a default
 * button. Shared sentence builders keep the numbers that both catalogues hold worded alike, while
 * each switch picks its own buttons and closing lines. A number a switch does not know comes back
 * with InTable set to false. StartFailureMessage turns a start-up error code into one of the
 * numbers that both catalogues hold.
 */
#include "Catalogue.h"

#include "Cp1252.h"

namespace zpkg {
namespace {

// Catalogue texts are written here in UTF-8 and kept as code page 1252.
// BREAK is LF then CR, in that order.
constexpr const char* kBreak = "\n\r";
// Quotes and breaks are ASCII, the same bytes in UTF-8 and code page 1252, so they are appended
// without Cp.
constexpr const char* kQuote = "\"";

// Only the caption goes through Cp here; the text is stored exactly as given, so callers build it
// from converted pieces. Every entry that passes 2 as def is a YesNo question, so its No button is
// preselected.
TMessageSpec Make(const char* caption, std::string text, TButtons buttons, TIcon icon, int def = 1) {
    TMessageSpec m;
    m.Caption = Cp(caption);
    m.Text = std::move(text);
    m.Buttons = buttons;
    m.Icon = icon;
    m.DefaultButton = def;
    return m;
}

// Text pieces shared by both catalogues.
std::string QuotedArg(const std::string& arg) { return kQuote + arg + kQuote; }

// Only the fixed words pass through Cp; the argument is placed between the quotes exactly as the
// caller gave it.
std::string FileDoesNotExist(const std::string& arg) {
    return Cp("O arquivo ") + QuotedArg(arg) + kBreak + Cp("parece não existir.");
}
std::string SelectionNotAllowed() {
    return Cp("A seleção não é permitida.") + kBreak + Cp("Verifique se há caracteres ilegais.");
}
std::string FolderExists(const std::string& arg) {
    return Cp("A pasta ") + QuotedArg(arg) + Cp("já existe.") + kBreak + Cp("Continuar?");
}
std::string FileHadProblems(const std::string& arg) {
    return Cp("O arquivo ") + QuotedArg(arg) + kBreak + Cp("apresentou problemas.");
}
std::string FolderReadOnly(const std::string& arg) {
    return Cp("A pasta ") + QuotedArg(arg) + kBreak + Cp("é somente de leitura.");
}
std::string SameName() { return Cp("Há um arquivo com o mesmo nome escolhido. Continuar mesmo assim?"); }
std::string FoldersDoNotExist(const std::string& arg) {
    return Cp("A(s) pasta(s) ") + QuotedArg(arg) + kBreak + Cp("não existe(m) ainda.") + kBreak +
           Cp("Pode-se criá-la(s)?");
}
std::string FolderNotCreated(const std::string& arg) {
    return Cp("A pasta ") + QuotedArg(arg) + kBreak + Cp("não pode ser criada.");
}
std::string CopyProblem() { return Cp("Ocorreu algum problema durante a cópia."); }
std::string CopyProblemOf(const std::string& arg) {
    return Cp("Ocorreu algum problema durante a cópia de") + kBreak + QuotedArg(arg);
}
std::string NameTooLong() {
    return Cp("O nome do arquivo contém mais de 255 caracteres, o que não é permitido.");
}
std::string NoResources(const std::string& arg) {
    return Cp("Não há recursos suficientes para executar o ") + QuotedArg(arg) + kBreak +
           Cp("Tente fechar outros programas em andamento.");
}
std::string NotFoundCd(const std::string& arg) {
    return Cp("Não encontrou-se o arquivo ") + QuotedArg(arg) + kBreak + Cp("Certifique-se de que o CD é o correto.");
}
std::string Corrupted(const std::string& arg) {
    return Cp("O arquivo ") + QuotedArg(arg) + Cp(" parece estar corrompido.");
}
std::string InUse(const std::string& arg) {
    return Cp("O arquivo ") + QuotedArg(arg) + Cp(" está sendo usado exclusivamente por outro programa.");
}
std::string UnknownExtension(const std::string& arg) {
    return Cp("A extensão do arquivo ") + QuotedArg(arg) + kBreak + Cp("não foi reconhecida.") + kBreak +
           Cp("Continuar mesmo assim?");
}
std::string NotFoundPath(const std::string& arg) {
    return Cp("Não encontrou-se o arquivo ") + QuotedArg(arg) + kBreak +
           Cp("Certifique-se de que o caminho está correto.");
}
// The number and the unit both sit inside the quotes: arg "1.500" gives "1.500 Kbytes". The text
// ends with a break so that each catalogue can append its own closing sentence.
std::string RequiredSpace(const std::string& arg) {
    return Cp("São necessários ") + kQuote + arg + Cp(" Kbytes") + kQuote +
           Cp(" livres de HD para descomprimir o programa.") + kBreak;
}
std::string StopClosing() {
    return Cp("O encerramento deste programa agora, impedirá completamente a destruição automática dos arquivos "
              "temporários recém-descomprimidos.") +
           kBreak + Cp("Continuar com o encerramento?");
}

} // namespace

// Numbers without a case, such as 0, 10, 16, 22 or anything above 44, fall to the default.
TMessageSpec InstallerMessage(unsigned number, const std::string& arg) {
    using B = TButtons;
    using I = TIcon;
    switch (number) {
    case 1:
        return Make("Atenção", Cp("Por favor, confirme a pasta de instalação.") + kBreak + Cp("Prosseguir?"), B::YesNo,
                    I::Warning, 2);
    // In the copy run, arg is the required size formatted by FormatKilobytes. Yes continues
    // despite the shortfall, and No is preselected.
    case 2:
        return Make("Problemas",
                    RequiredSpace(arg) + Cp("O dispositivo escolhido parece não possuir esse espaço.") + kBreak +
                        Cp("Continuar mesmo assim?"),
                    B::YesNo, I::Error, 2);
    case 3: return Make("Problemas", FileDoesNotExist(arg), B::Ok, I::Error);
    case 4: return Make("Problemas", SelectionNotAllowed(), B::Ok, I::Error);
    case 5: return Make("Atenção", FolderExists(arg), B::YesNo, I::Warning);
    case 6: return Make("Problemas", FileHadProblems(arg), B::Ok, I::Error);
    case 7: return Make("Atenção!", FolderReadOnly(arg), B::Ok, I::Error);
    case 8:
        return Make("Atenção", Cp("Nenhum atalho será criado num grupo de programas.") + kBreak + Cp("Continuar?"),
                    B::YesNo, I::Warning, 2);
    case 9:
        return Make("Atenção", Cp("Apenas o atalho para a área de trabalho será criado.") + kBreak + Cp("Continuar?"),
                    B::YesNo, I::Warning);
    case 11: return Make("Cuidado", SameName(), B::YesNo, I::Question);
    case 12: return Make("Atenção!", FoldersDoNotExist(arg), B::YesNo, I::Warning);
    case 13:
        // The installer's 13 adds a syntax hint that the uninstaller's 13 does not.
        return Make("Problemas", FolderNotCreated(arg) + kBreak + Cp("Verifique se a sintaxe está correta."), B::Ok,
                    I::Error);
    case 14: return Make("Problemas", CopyProblem(), B::Ok, I::Error);
    // YesNo here, unlike the uninstaller's Ok. CopyOne stops the run only on No.
    case 15: return Make("Problemas", CopyProblemOf(arg) + kBreak + Cp("Continuar?"), B::YesNo, I::Error);
    case 17: return Make("Atenção", NameTooLong(), B::Ok, I::Error);
    case 18: return Make("Problemas", NoResources(arg), B::Ok, I::Error);
    case 19: return Make("Problemas", NotFoundCd(arg), B::Ok, I::Error);
    case 20: return Make("Problemas", Corrupted(arg), B::Ok, I::Error);
    case 21: return Make("Problemas", InUse(arg), B::Ok, I::Error);
    case 23: return Make("Continuar?", UnknownExtension(arg), B::YesNo, I::Question, 2);
    case 28: return Make("Problemas", NotFoundPath(arg), B::Ok, I::Error);
    case 29:
        return Make("Procedimento", Cp("Feche a janela da sessão DOS assim que ela apresentar a palavra CONCLUÍDO."),
                    B::Ok, I::Information);
    case 30:
        // This is the one text that puts arg between parentheses instead of quotes.
        return Make("Registro idêntico encontrado",
                    Cp("Encontrou-se um registro de desinstalação idêntico ao do programa que será instalado.") +
                        kBreak + "(" + arg + ")" + kBreak +
                        Cp("Quer que se tente desinstalar o programa já instalado?"),
                    B::YesNoCancel, I::Question);
    case 33:
        return Make("Sucesso", Cp("Cópia bem sucedida de ") + kBreak + QuotedArg(arg) + ".", B::Ok, I::Information);
    case 34: return Make("Continuar?", StopClosing(), B::YesNo, I::Question, 2);
    case 35:
        // Three buttons, and per its own text both Yes and No end the program.
        return Make("Apagar arquivos",
                    Cp("Se você já terminou de usar ") + QuotedArg(arg) + Cp(", pode-se apagá-lo do HD.") + kBreak +
                        Cp("Apagar? (sim ou não encerram o programa)"),
                    B::YesNoCancel, I::Question);
    case 36:
        return Make("Atenção",
                    Cp("Apagar todos os arquivos (não pastas) registrados, mesmo que não tenham sido criados na última "
                       "operação?") +
                        kBreak +
                        Cp("(Por exemplo, você pode ter descomprimido o mesmo conjunto duas vezes na mesma pasta "
                           "raiz.)") +
                        kBreak +
                        Cp("(Se a pasta raiz já continha outros dados, a aceitação deste termo é arriscada, pois "
                           "arquivos de mesmo -nome e data- dos registrados poderão ser apagados.)"),
                    B::YesNo, I::Question, 2);
    case 37:
        return Make("Problemas",
                    Cp("Não foi possível inicializar a biblioteca COM/OLE.") + kBreak +
                        Cp("Pode haver falta de memória ou um erro desconhecido.") + kBreak +
                        Cp("Nenhum atalho pode ser criado."),
                    B::Ok, I::Error);
    case 38: return Make("Problemas", Cp("Ocorreu algum problema durante a criação de atalhos."), B::Ok, I::Error);
    case 39:
        return Make("Problemas",
                    Cp("Não foi possível inserir um registro de desinstalação no painel de controle+adicionar/remover "
                       "programas."),
                    B::Ok, I::Error);
    case 40:
        return Make("Problemas",
                    Cp("Não foi possível abrir o arquivo ") + QuotedArg(arg) + "." + kBreak +
                        Cp("Dados vitais para a desinstalação não puderam ser armazenados e não foi prevista uma "
                           "maneira de recuperá-los."),
                    B::Ok, I::Error);
    case 41: return Make("Problemas", Cp("O grupo de programas precisa ter um nome."), B::Ok, I::Error);
    case 42:
        return Make("Problemas", Cp("Não foi possível mover os arquivos para o local determinado."), B::Ok, I::Error);
    case 43:
        return Make("Problemas", Cp("Não foi possível copiar o programa desinstalador para: ") + arg, B::Ok, I::Error);
    case 44:
        return Make("Problemas", Cp("Não foi possível criar a pasta destino grupo: ") + arg, B::Ok, I::Error);
    // The number is plain digits, so it needs no conversion. InTable false marks the text as made
    // up rather than taken from the table.
    default: {
        TMessageSpec m =
            Make("Problemas", Cp("Não foi possível interpretar a mensagem: ") + std::to_string(number), B::Ok, I::Error);
        m.InTable = false;
        return m;
    }
    }
}

TMessageSpec UninstallerMessage(unsigned number, const std::string& arg) {
    using B = TButtons;
    using I = TIcon;
    // This text is built on every call, whatever the number, although only 36 and 37 use it.
    const std::string uninstallAbout =
        Cp("Você está prestes a desinstalar ") + QuotedArg(arg) + "." + kBreak + Cp("Continuar?");
    switch (number) {
    case 0: return Make("Problemas", Cp("Não há parâmetro de desinstalação (arquivo /f:?.und)"), B::Ok, I::Error);
    // Unlike installer 2, this gives no choice to go on: Ok only.
    case 2:
        return Make("Problemas",
                    RequiredSpace(arg) + Cp("Procure escolher outro dispositivo ou conseguir mais espaço."), B::Ok,
                    I::Error);
    case 3: return Make("Problemas", FileDoesNotExist(arg), B::Ok, I::Error);
    case 4: return Make("Problemas", SelectionNotAllowed(), B::Ok, I::Error);
    case 5: return Make("Atenção", FolderExists(arg), B::YesNo, I::Warning);
    case 6: return Make("Problemas", FileHadProblems(arg), B::Ok, I::Error);
    case 7: return Make("Atenção!", FolderReadOnly(arg), B::Ok, I::Error);
    case 11: return Make("Cuidado", SameName(), B::YesNo, I::Question);
    case 12: return Make("Atenção!", FoldersDoNotExist(arg), B::YesNo, I::Warning);
    case 13: return Make("Problemas", FolderNotCreated(arg), B::Ok, I::Error);
    case 14: return Make("Problemas", CopyProblem(), B::Ok, I::Error);
    case 15: return Make("Problemas", CopyProblemOf(arg), B::Ok, I::Error);
    case 17: return Make("Atenção", NameTooLong(), B::Ok, I::Error);
    case 18: return Make("Problemas", NoResources(arg), B::Ok, I::Error);
    case 19: return Make("Problemas", NotFoundCd(arg), B::Ok, I::Error);
    case 20: return Make("Problemas", Corrupted(arg), B::Ok, I::Error);
    case 21: return Make("Problemas", InUse(arg), B::Ok, I::Error);
    case 23: return Make("Continuar?", UnknownExtension(arg), B::YesNo, I::Question, 2);
    case 28: return Make("Problemas", NotFoundPath(arg), B::Ok, I::Error);
    case 33:
        return Make("Sucesso", Cp("Descompressão bem sucedida de ") + kBreak + QuotedArg(arg) + ".", B::Ok,
                    I::Information);
    case 34: return Make("Continuar?", StopClosing(), B::YesNo, I::Question, 2);
    case 36:
    // 36 and 37 show the same confirmation, with No preselected.
    case 37: return Make("Continuar?", uninstallAbout, B::YesNo, I::Question, 2);
    case 38:
        // OkCancel: Ok leads to choosing a folder.
        return Make("Falha",
                    Cp("Não foi possível definir um temporário coerente para copiar o programa de desinstalação.") +
                        kBreak + Cp("Clique OK para indicar um a seguir."),
                    B::OkCancel, I::Error);
    case 39:
        return Make("Término", Cp("Há falta de informações e por isso não é possível prosseguir."), B::Ok,
                    I::Information);
    case 40:
        return Make("Continuar?",
                    Cp("Escolheu-se a seguinte pasta temporária ") + QuotedArg(arg) + kBreak +
                        Cp("para nela copiar o programa de desinstalação.") + kBreak + Cp("Você quer escolher outra?"),
                    B::YesNo, I::Question, 2);
    case 41: return Make("Término", Cp("Processo terminado."), B::Ok, I::Information);
    case 42: return Make("Atenção", Cp("Apagar a pasta ") + QuotedArg(arg) + "?", B::YesNo, I::Warning);
    case 43: return Make("Atenção", Cp("Apagar o arquivo ") + QuotedArg(arg) + "?", B::YesNo, I::Warning);
    // Unlike the installer's default, this one carries no caption or text, so InTable false is
    // what tells a caller that the number is unknown.
    default: {
        TMessageSpec m = Make("", std::string(), B::Ok, I::None);
        m.InTable = false;
        return m;
    }
    }
}

// Codes 2 and 3 both give 19, and any code not listed gives 6. Every result is a number present in
// both catalogues, so either one can show it.
unsigned StartFailureMessage(int errorCode) {
    switch (errorCode) {
    case 2:
    case 3: return 19;
    case 5: return 21;
    case 8: return 18;
    case 11: return 20;
    default: return 6;
    }
}

} // namespace zpkg
