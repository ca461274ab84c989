/*
 * Tests the installer and uninstaller message catalogues. It checks the exact caption and text
 * bytes for chosen numbers with their argument, and that lines break as LF then CR for numbers 0
 * to 60. It also checks the message number chosen for a start failure's error code. The expected
 * strings are byte for byte, with accented letters as single-byte hex escapes, so any change to a
 * catalogue text must change them too.
 */
#include <gtest/gtest.h>

#include "Catalogue.h"

using namespace zpkg;

// Numbers without an entry differ between the two: the installer answers 57 and 0 with a "could
// not interpret" text naming the number and ignoring the argument, while the uninstaller gives
// empty caption and text for 57 and 1.
TEST(Catalogue, ExactBytesOfTheTexts) {
    struct Case {
        bool installer;
        unsigned number;
        const char* arg;
        const char* caption;
        const char* text;
    } cases[] = {
        {true, 2, "1.024", "Problemas",
         "S\xE3o necess\xE1rios \"1.024 Kbytes\" livres de HD para descomprimir o programa.\n\r"
         "O dispositivo escolhido parece n\xE3o possuir esse espa\xE7o.\n\rContinuar mesmo assim?"},
        {true, 5, "C:\\Jogos", "Aten\xE7\xE3o", "A pasta \"C:\\Jogos\"j\xE1 existe.\n\rContinuar?"},
        {true, 6, "D:\\Instalar.exe", "Problemas", "O arquivo \"D:\\Instalar.exe\"\n\rapresentou problemas."},
        {true, 30, "Exemplo", "Registro id\xEAntico encontrado",
         "Encontrou-se um registro de desinstala\xE7\xE3o id\xEAntico ao do programa que ser\xE1 instalado.\n\r"
         "(Exemplo)\n\rQuer que se tente desinstalar o programa j\xE1 instalado?"},
        {true, 33, "Exemplo", "Sucesso", "C\xF3pia bem sucedida de \n\r\"Exemplo\"."},
        {true, 44, "3", "Problemas", "N\xE3o foi poss\xEDvel criar a pasta destino grupo: 3"},
        {true, 57, "ignorado", "Problemas", "N\xE3o foi poss\xEDvel interpretar a mensagem: 57"},
        {true, 0, "", "Problemas", "N\xE3o foi poss\xEDvel interpretar a mensagem: 0"},
        {false, 2, "9", "Problemas",
         "S\xE3o necess\xE1rios \"9 Kbytes\" livres de HD para descomprimir o programa.\n\r"
         "Procure escolher outro dispositivo ou conseguir mais espa\xE7o."},
        {false, 13, "C:\\X", "Problemas", "A pasta \"C:\\X\"\n\rn\xE3o pode ser criada."},
        {false, 15, "C:\\X\\a", "Problemas", "Ocorreu algum problema durante a c\xF3pia de\n\r\"C:\\X\\a\""},
        {false, 33, "Ex", "Sucesso", "Descompress\xE3o bem sucedida de \n\r\"Ex\"."},
        {false, 36, "Ex", "Continuar?", "Voc\xEA est\xE1 prestes a desinstalar \"Ex\".\n\rContinuar?"},
        {false, 57, "", "", ""},
        {false, 1, "", "", ""},
    };
    for (const auto& c : cases) {
        const TMessageSpec m = c.installer ? InstallerMessage(c.number, c.arg) : UninstallerMessage(c.number, c.arg);
        EXPECT_EQ(m.Caption, c.caption) << c.number;
        EXPECT_EQ(m.Text, c.text) << c.number;
    }
    // The uninstaller's empty entry has no icon and only an Ok button; 37 shares the text of 36.
    EXPECT_EQ(UninstallerMessage(57, "").Icon, TIcon::None);
    EXPECT_EQ(UninstallerMessage(57, "").Buttons, TButtons::Ok);
    EXPECT_EQ(UninstallerMessage(37, "Ex").Text, UninstallerMessage(36, "Ex").Text);
}

TEST(Catalogue, LineBreaksAreLfCrAndArgumentsAreInsertedUnchanged) {
    const std::string arg = "C:\\a\r\n\"b\"";
    // Every number from 0 to 60 in both catalogues is scanned: no CR LF pair may appear, and each
    // LF must be followed by CR.
    for (unsigned n = 0; n <= 60; ++n) {
        for (const TMessageSpec& m : {InstallerMessage(n, "x"), UninstallerMessage(n, "x")}) {
            EXPECT_EQ(m.Text.find("\r\n"), std::string::npos) << n;
            for (std::size_t at = m.Text.find('\n'); at != std::string::npos; at = m.Text.find('\n', at + 1))
                EXPECT_EQ(m.Text[at + 1], '\r') << n;
        }
    }
    // Message 43 is built with an argument holding CR LF and quotes; finding it whole shows
    // arguments are inserted without escaping or rebreaking.
    EXPECT_NE(InstallerMessage(43, arg).Text.find(arg), std::string::npos);
}

TEST(Catalogue, StartFailureMessageByErrorCode) {
    // Pairs of error code and expected message number: for example 5 gives 21, 2 and 3 both give
    // 19, and 193 and 0 both give 6.
    const std::pair<int, unsigned> cases[] = {{2, 19}, {3, 19}, {5, 21}, {8, 18}, {11, 20}, {193, 6}, {0, 6}};
    for (const auto& [code, number] : cases) EXPECT_EQ(zpkg::StartFailureMessage(code), number) << code;
}
